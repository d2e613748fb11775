/*
 * Implements the test doubles: a scripted photo-matching library, a picture reader over a QImage,
 * and a driver loader whose function table records its calls in a shared TScriptedDriver and whose
 * device writes a PDF. Most methods return a code taken from a field and record their arguments.
 * Enhancement queues each input line for GetEnhancedLine to hand back, and patternPicture builds a
 * picture whose neighbouring pixels differ in colour.
 */
#include "PimDoubles.h"

#include "PrintDevice.h"

#include <QPageLayout>
#include <QPdfWriter>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tw::test {

// The handle is set even when openCode is a failure; what happens to it is up to the caller.
int TScriptedPimLibrary::OpenPicture(const QString &path, TPimHandle *handle)
{
    opened.push_back(path);
    *handle = Handle;
    return openCode;
}

int TScriptedPimLibrary::ClosePicture(TPimHandle handle)
{
    closed.push_back(handle);
    return closeCode;
}

int TScriptedPimLibrary::SetPictureMode(TPimHandle, int pictureMode)
{
    pictureModes.push_back(pictureMode);
    return pictureModeCode;
}

int TScriptedPimLibrary::BeginSampling(TPimHandle, const TPimSamplingInfo &, int level)
{
    samplingLevels.push_back(level);
    return samplingCode;
}

int TScriptedPimLibrary::SampleLine(TPimHandle, std::span<const std::uint8_t>)
{
    ++sampledLines;
    return 0;
}

int TScriptedPimLibrary::EndSampling(TPimHandle)
{
    return 0;
}

// Clears the queue and the line count so that each enhancement starts fresh, and keeps the height
// to recognise the last input line.
int TScriptedPimLibrary::BeginEnhance(TPimHandle, const TPimEnhanceInfo &info, int)
{
    enhancements.push_back(info);
    m_pending.clear();
    m_linesGiven = 0;
    m_height = info.height;
    return 0;
}

// A throw comes before anything else. A code of zero or less is returned without queueing.
// Otherwise the line is queued and enhanceLineCode is returned as the number of lines ready; at
// the last input line extraOutputLines copies are added. Example: with a height of 2 and one extra
// line, the second call returns 2 with three lines queued.
int TScriptedPimLibrary::EnhanceLine(TPimHandle, std::span<const std::uint8_t> line)
{
    if (throwWhileEnhancing)
        throw std::runtime_error("library fault");
    if (enhanceLineCode <= 0)
        return enhanceLineCode;
    m_pending.emplace_back(line.begin(), line.end());
    ++m_linesGiven;
    int ready = enhanceLineCode;
    if (m_linesGiven == m_height) {
        for (int i = 0; i < extraOutputLines; ++i)
            m_pending.emplace_back(line.begin(), line.end());
        ready += extraOutputLines;
    }
    return ready;
}

int TScriptedPimLibrary::GetEnhancedLine(TPimHandle, std::span<std::uint8_t> line)
{
    // Asking for a line when none is queued answers -1005.
    if (m_pending.empty())
        return -1005;
    const std::vector<std::uint8_t> &next = m_pending.front();
    // Copies only as many bytes as the shorter line holds; the rest of the caller's buffer is left
    // as it was.
    std::memcpy(line.data(), next.data(), std::min(line.size(), next.size()));
    m_pending.pop_front();
    return 0;
}

int TScriptedPimLibrary::EndEnhance(TPimHandle)
{
    return 0;
}

int TScriptedPimLibrary::GetAvailableModes(TPimHandle, std::uint32_t *available)
{
    *available = flags;
    return 0;
}

int TScriptedPimLibrary::SetPrintMode(TPimHandle, int mode)
{
    printModes.push_back(mode);
    return 0;
}

int TScriptedPictureReader::BeginYccDecode(const QString &, int *width, int *height)
{
    m_row = 0;
    *width = reportedWidth.value_or(picture.width());
    *height = reportedHeight.value_or(picture.height());
    return beginCode;
}

int TScriptedPictureReader::GetYccLine(std::span<std::uint8_t> line, bool *moreLines)
{
    // The line is zeroed first, so rows beyond the picture, including the extra lines, come out
    // black.
    std::fill(line.begin(), line.end(), std::uint8_t(0));
    if (m_row < picture.height()) {
        const auto *pixels = reinterpret_cast<const QRgb *>(picture.constScanLine(m_row));
        // The count is limited by both the buffer's capacity and the picture's width, so neither
        // is overrun.
        const std::size_t count = std::min<std::size_t>(line.size() / 3, std::size_t(picture.width()));
        for (std::size_t x = 0; x < count; ++x) {
            line[3 * x] = std::uint8_t(qRed(pixels[x]));
            line[3 * x + 1] = std::uint8_t(qGreen(pixels[x]));
            line[3 * x + 2] = std::uint8_t(qBlue(pixels[x]));
        }
    }
    ++m_row;
    *moreLines = m_row < picture.height() + extraLines;
    return 0;
}

namespace {

// Keeps the PDF writer alive as long as the device that paints on it.
class TPdfDevice : public TPagedPrintDevice
{
public:
    explicit TPdfDevice(const std::shared_ptr<QPdfWriter> &writer)
        : TPagedPrintDevice(*writer)
        , m_writer(writer)
    {
    }

private:
    std::shared_ptr<QPdfWriter> m_writer;
};

} // namespace

QString TScriptedEpdiLoader::DriverFolder(const QString &)
{
    return m_driver->folder;
}

bool TScriptedEpdiLoader::Load(const QString &path)
{
    m_driver->loadedPaths << path;
    m_driver->loaded = m_driver->loadResult;
    return m_driver->loadResult;
}

TEpdmFunctions TScriptedEpdiLoader::Functions()
{
    const std::shared_ptr<TScriptedDriver> d = m_driver;
    TEpdmFunctions f;
    // Every open gives the fixed handle 0x7e and records the printer's name.
    f.EPDM_Open = [d](const QString &printer, const QString &, int, const QByteArray &, TEpdmHandle *handle) {
        d->openedPrinters.push_back(printer);
        *handle = 0x7e;
        return d->openCode;
    };
    f.EPDM_Close = [d](TEpdmHandle) {
        ++d->closes;
        return 0;
    };
    f.EPDM_SetData = [d](TEpdmHandle, int id, int value) {
        d->setData.push_back(id);
        d->setData.push_back(value);
        return d->setDataCode;
    };
    f.EPDM_GetData = [d](TEpdmHandle, int, std::span<std::uint8_t> record) {
        // Copies the four 16-bit record values, 8 bytes, or fewer if the caller's buffer is
        // smaller.
        std::memcpy(record.data(), d->info, std::min(record.size(), sizeof d->info));
        return d->getDataCode;
    };
    // The count and element size are always reported. The range values are copied only into a
    // non-empty list, and then no more than the list holds.
    f.EPDM_GetRange = [d](TEpdmHandle, int, TEpdmRange &range) {
        range.count = std::uint16_t(d->range.size());
        range.elementSize = d->elementSize;
        const std::size_t bytes = d->range.size() * sizeof(std::uint16_t);
        if (!range.list.empty())
            std::memcpy(range.list.data(), d->range.data(), std::min(range.list.size(), bytes));
        return d->rangeCode;
    };
    f.EPDM_CreateDC = [d](TEpdmHandle) -> std::shared_ptr<TPrintDevice> {
        if (!d->createDevice)
            return nullptr;
        // Each device gets a new PDF writer, A4 portrait without margins at the driver's
        // resolution, kept in d->writer.
        d->writer = std::make_shared<QPdfWriter>(d->pdf);
        d->writer->setResolution(d->resolution);
        d->writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        return std::make_shared<TPdfDevice>(d->writer);
    };
    f.EPDM_GetDevMode = [d](TEpdmHandle, std::span<std::uint8_t> buffer) {
        // An empty buffer asks for the size and gets devModeSize; a real buffer gets
        // devModeResult.
        return buffer.empty() ? d->devModeSize : d->devModeResult;
    };
    f.EPDM_DeleteDC = [](TEpdmHandle, TPrintDevice *) { return 0; };

    // After the table is complete, the single function named in missing is taken out.
    const QString missing = d->missing;
    if (missing == QLatin1String("EPDM_Open"))
        f.EPDM_Open = nullptr;
    else if (missing == QLatin1String("EPDM_Close"))
        f.EPDM_Close = nullptr;
    else if (missing == QLatin1String("EPDM_SetData"))
        f.EPDM_SetData = nullptr;
    else if (missing == QLatin1String("EPDM_GetData"))
        f.EPDM_GetData = nullptr;
    else if (missing == QLatin1String("EPDM_GetRange"))
        f.EPDM_GetRange = nullptr;
    else if (missing == QLatin1String("EPDM_CreateDC"))
        f.EPDM_CreateDC = nullptr;
    else if (missing == QLatin1String("EPDM_GetDevMode"))
        f.EPDM_GetDevMode = nullptr;
    else if (missing == QLatin1String("EPDM_DeleteDC"))
        f.EPDM_DeleteDC = nullptr;
    return f;
}

void TScriptedEpdiLoader::Free()
{
    // Counts the release and marks the library unloaded, which the tests check after each failure.
    ++m_driver->frees;
    m_driver->loaded = false;
}

QImage patternPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb((x * 97 + 30) % 256, (y * 61 + 40) % 256, ((x + y) * 37 + 50) % 256));
    return picture;
}

} // namespace tw::test
