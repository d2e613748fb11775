#pragma once

#include "EpsonPrinterDriverInterface.h"
#include "PimLibrary.h"

#include <QImage>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

class QPdfWriter;

namespace tw::test {

// The photo-matching library as a script: every code it answers is a field, every call
// it receives is recorded. Enhancement hands each input line back as one output line.
class TScriptedPimLibrary : public TPimLibrary
{
public:
    static constexpr TPimHandle Handle = 0x51;

    bool present = true;
    int openCode = 0;
    int closeCode = 0;
    std::uint32_t flags = 0;
    int pictureModeCode = 0;
    int samplingCode = 2;
    int enhanceLineCode = 1;      // what EnhanceLine answers (k output lines ready)
    int extraOutputLines = 0;     // more lines handed out at the last input line
    bool throwWhileEnhancing = false;

    std::vector<QString> opened;
    std::vector<TPimHandle> closed;
    std::vector<int> pictureModes;
    std::vector<int> printModes;
    std::vector<int> samplingLevels;
    int sampledLines = 0;
    std::vector<TPimEnhanceInfo> enhancements;

    bool available() const override { return present; }
    int OpenPicture(const QString &path, TPimHandle *handle) override;
    int ClosePicture(TPimHandle handle) override;
    int SetPictureMode(TPimHandle handle, int pictureMode) override;
    int BeginSampling(TPimHandle handle, const TPimSamplingInfo &info, int level) override;
    int SampleLine(TPimHandle handle, std::span<const std::uint8_t> line) override;
    int EndSampling(TPimHandle handle) override;
    int BeginEnhance(TPimHandle handle, const TPimEnhanceInfo &info, int level) override;
    int EnhanceLine(TPimHandle handle, std::span<const std::uint8_t> line) override;
    int GetEnhancedLine(TPimHandle handle, std::span<std::uint8_t> line) override;
    int EndEnhance(TPimHandle handle) override;
    int GetAvailableModes(TPimHandle handle, std::uint32_t *flags) override;
    int SetPrintMode(TPimHandle handle, int mode) override;

private:
    std::deque<std::vector<std::uint8_t>> m_pending;
    int m_linesGiven = 0;
    int m_height = 0;
};

// The picture reader over a QImage: lines top first, red, green, blue.
class TScriptedPictureReader : public TPimPictureReader
{
public:
    QImage picture;
    int beginCode = 0;
    int extraLines = 0;      // claims this many lines more than the picture has
    std::optional<int> reportedWidth;  // the size it reports instead of the picture's
    std::optional<int> reportedHeight;
    int ended = 0;

    bool available() const override { return true; }
    int BeginYccDecode(const QString &path, int *width, int *height) override;
    int GetYccLine(std::span<std::uint8_t> line, bool *moreLines) override;
    void EndYccDecode() override { ++ended; }

private:
    int m_row = 0;
};

// A printer driver with a photo-matching library in its folder; its device writes PDF.
struct TScriptedDriver
{
    QString folder = QStringLiteral("/opt/printer-driver");
    bool loadResult = true;
    QString missing;             // a function the library lacks
    int openCode = 0;
    std::uint16_t info[4] = {1, 0, 0, 2};
    int getDataCode = 0;
    int rangeCode = 0;
    std::vector<std::uint16_t> range{1, 6};
    std::uint16_t elementSize = 2;
    int setDataCode = 0;
    int devModeSize = 64;
    int devModeResult = 1;
    bool createDevice = true;
    QString pdf;                 // the device's output file
    int resolution = 72;

    QStringList loadedPaths;
    int frees = 0;
    bool loaded = false;
    std::vector<QString> openedPrinters;
    int closes = 0;
    std::vector<int> setData;
    std::shared_ptr<QPdfWriter> writer;
};

class TScriptedEpdiLoader : public TEpdiLoader
{
public:
    explicit TScriptedEpdiLoader(std::shared_ptr<TScriptedDriver> driver)
        : m_driver(std::move(driver))
    {
    }
    QString DriverFolder(const QString &printerName) override;
    bool Load(const QString &path) override;
    TEpdmFunctions Functions() override;
    void Free() override;

private:
    std::shared_ptr<TScriptedDriver> m_driver;
};

// A picture with distinct colours per pixel: row y, column x.
QImage patternPicture(int width, int height);

} // namespace tw::test
