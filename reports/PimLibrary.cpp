/*
 * Keeps one installed TPimLibrary and one TPimPictureReader, each in a function-local static that
 * starts as an absent backend. pimLibrary and pimPictureReader hand out references to them, and
 * the setters swap in a replacement and hand back the old one. The absent backends answer false
 * from available() and -1 from every other call, so a caller that skips the available() check
 * still gets a failing code.
 */
#include "PimLibrary.h"

TPimLibrary::~TPimLibrary() = default;
TPimPictureReader::~TPimPictureReader() = default;

namespace {

// The library does not exist on this system: it says so, and refuses every call.
class TAbsentPimLibrary : public TPimLibrary
{
public:
    static constexpr int kAbsent = -1;

    bool available() const override { return false; }
    // Every entry point answers -1 and leaves its out parameters untouched.
    int OpenPicture(const QString &, TPimHandle *) override { return kAbsent; }
    int ClosePicture(TPimHandle) override { return kAbsent; }
    int SetPictureMode(TPimHandle, int) override { return kAbsent; }
    int BeginSampling(TPimHandle, const TPimSamplingInfo &, int) override { return kAbsent; }
    int SampleLine(TPimHandle, std::span<const std::uint8_t>) override { return kAbsent; }
    int EndSampling(TPimHandle) override { return kAbsent; }
    int BeginEnhance(TPimHandle, const TPimEnhanceInfo &, int) override { return kAbsent; }
    int EnhanceLine(TPimHandle, std::span<const std::uint8_t>) override { return kAbsent; }
    int GetEnhancedLine(TPimHandle, std::span<std::uint8_t>) override { return kAbsent; }
    int EndEnhance(TPimHandle) override { return kAbsent; }
    int GetAvailableModes(TPimHandle, std::uint32_t *) override { return kAbsent; }
    int SetPrintMode(TPimHandle, int) override { return kAbsent; }
};

class TAbsentPimPictureReader : public TPimPictureReader
{
public:
    bool available() const override { return false; }
    int BeginYccDecode(const QString &, int *, int *) override { return -1; }
    // moreLines is set to false when given, so a caller's read loop ends even if it ignores the
    // -1.
    int GetYccLine(std::span<std::uint8_t>, bool *moreLines) override
    {
        if (moreLines)
            *moreLines = false;
        return -1;
    }
    void EndYccDecode() override {}
};

std::unique_ptr<TPimLibrary> &installedLibrary()
{
    // Built on first use, before any setter or getter can see it, so the slot never starts empty.
    static std::unique_ptr<TPimLibrary> library = std::make_unique<TAbsentPimLibrary>();
    return library;
}

std::unique_ptr<TPimPictureReader> &installedReader()
{
    static std::unique_ptr<TPimPictureReader> reader = std::make_unique<TAbsentPimPictureReader>();
    return reader;
}

} // namespace

TPimLibrary &pimLibrary()
{
    // The reference holds only until the next setPimLibrary, which hands the replaced backend to
    // its caller; dropping that pointer destroys the backend.
    return *installedLibrary();
}

TPimPictureReader &pimPictureReader()
{
    return *installedReader();
}

std::unique_ptr<TPimLibrary> setPimLibrary(std::unique_ptr<TPimLibrary> library)
{
    // A null argument puts an absent backend back, so the slot is never null and pimLibrary() can
    // always dereference it. For example, setPimLibrary(nullptr) after a test returns the test
    // backend and restores the absent one.
    if (!library)
        library = std::make_unique<TAbsentPimLibrary>();
    std::swap(installedLibrary(), library);
    return library;
}

std::unique_ptr<TPimPictureReader> setPimPictureReader(std::unique_ptr<TPimPictureReader> reader)
{
    if (!reader)
        reader = std::make_unique<TAbsentPimPictureReader>();
    std::swap(installedReader(), reader);
    return reader;
}
