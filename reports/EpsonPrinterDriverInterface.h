#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

class TPrintDevice;

// An open printer driver; 0 is none.
using TEpdmHandle = std::uintptr_t;

// A range list of the driver: `count` elements of `elementSize` bytes. Asked once with
// an empty list to learn both, once with a list of count x size bytes to fill.
struct TEpdmRange
{
    std::uint16_t count = 0;
    std::uint16_t elementSize = 0;
    std::span<std::uint8_t> list;
};

// The eight functions of the printer driver's photo-matching library; an empty one is
// missing from the library.
struct TEpdmFunctions
{
    std::function<int(const QString &printer, const QString &port, int level, const QByteArray &devMode,
                      TEpdmHandle *handle)>
        EPDM_Open;
    std::function<int(TEpdmHandle handle)> EPDM_Close;
    std::function<int(TEpdmHandle handle, int id, int value)> EPDM_SetData;
    // Fills the record (8 bytes for id 70).
    std::function<int(TEpdmHandle handle, int id, std::span<std::uint8_t> record)> EPDM_GetData;
    std::function<int(TEpdmHandle handle, int id, TEpdmRange &range)> EPDM_GetRange;
    // The device to print on; null on failure.
    std::function<std::shared_ptr<TPrintDevice>(TEpdmHandle handle)> EPDM_CreateDC;
    // With an empty buffer: the size of the device mode (0 = failure); with one of that
    // size: non-zero on success.
    std::function<int(TEpdmHandle handle, std::span<std::uint8_t> buffer)> EPDM_GetDevMode;
    std::function<int(TEpdmHandle handle, TPrintDevice *device)> EPDM_DeleteDC;

    bool complete() const;
};

// Finds and loads a printer driver's photo-matching library. The production loader
// loads nothing: no such library exists for the printers of this system.
class TEpdiLoader
{
public:
    virtual ~TEpdiLoader();

    // The folder of the printer's driver files; empty when unknown.
    virtual QString DriverFolder(const QString &printerName) = 0;
    // Loads the library at an absolute path; false when there is none.
    virtual bool Load(const QString &path) = 0;
    // The functions of the loaded library.
    virtual TEpdmFunctions Functions() = 0;
    virtual void Free() = 0;
};

TEpdiLoader &epdiLoader();
// Installs a loader and hands back the one it replaces; null reinstalls production's.
std::unique_ptr<TEpdiLoader> setEpdiLoader(std::unique_ptr<TEpdiLoader> loader);

// Switches the chosen printer's driver into photo-matching mode and makes the device
// to print on: load the driver's library, open the driver, check and set the mode,
// create the device. Every failure shows one error box and answers false (or null).
class TEpsonPrinterDriverInterface : public QObject
{
    Q_OBJECT

public:
    static constexpr auto LibraryName = "EPSET32.DLL";
    static constexpr int OpenLevel = 2;
    static constexpr int DataPrinterInfo = 70;
    static constexpr int DataPrintMode = 201;
    static constexpr int PIMPrintMode = 6;

    explicit TEpsonPrinterDriverInterface(QObject *owner = nullptr);
    ~TEpsonPrinterDriverInterface() override;

    // The driver's library in the printer's driver folder; the bare name when the folder
    // is unknown (which is never loaded).
    QString GetEPDIPath(const QString &printerName);
    bool EPDILoadLibrary(const QString &printerName);
    void EPDIFreeLibrary();
    bool IsEnable() const noexcept { return FEnabled; }
    bool Open(const QString &printerName, const QString &portName, const QByteArray &devMode);
    bool CheckPIMSupport();
    bool SetPIMMode();
    std::shared_ptr<TPrintDevice> CreateDCA();
    bool Close();
    // True only for 0; every other code shows its message.
    bool CheckEPDIFuncRetCode(int code);

    // The largest device mode the driver may ask for.
    static constexpr int MaxDevModeSize = 1 << 20;

private:
    bool FLibrary = false;
    TEpdmHandle FDriverHandle = 0;
    bool FEnabled = false;
    TEpdmFunctions FFunctions;
};
