/*
 * Loads a printer driver's photo-matching library through a replaceable loader and drives it in
 * order: open the driver, check that it lists the photo-matching print mode, switch to that mode,
 * create the print device, then close. A process-wide loader slot starts with a loader that finds
 * and loads nothing, so loading fails with an error box until setEpdiLoader installs another
 * loader. FLibrary tracks whether the loader holds a library, FEnabled whether FFunctions holds a
 * complete table, and FDriverHandle the open driver. Open, the two mode steps, CreateDCA and Close
 * refuse to act while FEnabled is false.
 */
#include "EpsonPrinterDriverInterface.h"

#include "MessageDlg.h"
#include "PrintDevice.h"

#include <QDir>

#include <cstring>
#include <vector>

bool TEpdmFunctions::complete() const
{
    // An empty std::function converts to false, so one missing entry makes the whole table
    // incomplete, and EPDILoadLibrary then drops the library.
    return EPDM_Open && EPDM_Close && EPDM_SetData && EPDM_GetData && EPDM_GetRange && EPDM_CreateDC
        && EPDM_GetDevMode && EPDM_DeleteDC;
}

TEpdiLoader::~TEpdiLoader() = default;

namespace {

class TAbsentEpdiLoader : public TEpdiLoader
{
public:
    QString DriverFolder(const QString &) override { return {}; }
    bool Load(const QString &) override { return false; }
    TEpdmFunctions Functions() override { return {}; }
    void Free() override {}
};

std::unique_ptr<TEpdiLoader> &installedLoader()
{
    // A function-local static is built on first use. Together with setEpdiLoader turning null into
    // the absent loader, this means the slot never holds null and epdiLoader can dereference it
    // without a check.
    static std::unique_ptr<TEpdiLoader> loader = std::make_unique<TAbsentEpdiLoader>();
    return loader;
}

void showError(int id)
{
    ShowMessageDlgRes(id, TMsgDlgType::mtError, TMsgDlgBtn::mbOK);
}

// Reads the index-th 16-bit value in host byte order; memcpy avoids an unaligned read. The caller
// must keep (index + 1) * 2 bytes inside the span: word(record, 3) reads bytes 6 and 7 of the
// 8-byte record.
std::uint16_t word(std::span<const std::uint8_t> bytes, std::size_t index)
{
    std::uint16_t value = 0;
    std::memcpy(&value, bytes.data() + index * sizeof value, sizeof value);
    return value;
}

} // namespace

TEpdiLoader &epdiLoader()
{
    return *installedLoader();
}

std::unique_ptr<TEpdiLoader> setEpdiLoader(std::unique_ptr<TEpdiLoader> loader)
{
    // The previous loader is handed back so the caller can reinstall it later with a second call.
    if (!loader)
        loader = std::make_unique<TAbsentEpdiLoader>();
    std::swap(installedLoader(), loader);
    return loader;
}

TEpsonPrinterDriverInterface::TEpsonPrinterDriverInterface(QObject *owner)
    : QObject(owner)
{
}

TEpsonPrinterDriverInterface::~TEpsonPrinterDriverInterface()
{
    // Closing comes first because EPDIFreeLibrary clears the function table and the handle that
    // Close needs.
    if (FDriverHandle != 0)
        Close();
    if (FLibrary)
        EPDIFreeLibrary();
}

QString TEpsonPrinterDriverInterface::GetEPDIPath(const QString &printerName)
{
    const QString folder = epdiLoader().DriverFolder(printerName);
    // The bare name is returned here on purpose: EPDILoadLibrary rejects it because it is not an
    // absolute path.
    if (folder.isEmpty())
        return QLatin1String(LibraryName);
    return QDir(folder).filePath(QLatin1String(LibraryName));
}

bool TEpsonPrinterDriverInterface::EPDILoadLibrary(const QString &printerName)
{
    // When a library is already held, only the function table is fetched again.
    if (!FLibrary) {
        const QString path = GetEPDIPath(printerName);
        // A bare name would be looked for along a search path: only the driver's own
        // folder is a place to load it from.
        if (!QDir::isAbsolutePath(path) || !epdiLoader().Load(path)) {
            FEnabled = false;
            showError(7525);
            return false;
        }
        FLibrary = true;
    }
    TEpdmFunctions functions = epdiLoader().Functions();
    // An incomplete table also frees the library, so the next call starts again with a fresh load.
    if (!functions.complete()) {
        EPDIFreeLibrary();
        showError(7525);
        return false;
    }
    FFunctions = std::move(functions);
    FEnabled = true;
    return true;
}

void TEpsonPrinterDriverInterface::EPDIFreeLibrary()
{
    // The driver handle is forgotten too. With FEnabled false, a later Close answers false without
    // calling the driver.
    FFunctions = {};
    FEnabled = false;
    FDriverHandle = 0;
    if (FLibrary) {
        epdiLoader().Free();
        FLibrary = false;
    }
}

bool TEpsonPrinterDriverInterface::Open(const QString &printerName, const QString &portName,
                                        const QByteArray &devMode)
{
    if (!FEnabled)
        return false;
    TEpdmHandle handle = 0;
    // A failed open also unloads the library, so the caller must call EPDILoadLibrary again before
    // retrying.
    if (!CheckEPDIFuncRetCode(FFunctions.EPDM_Open(printerName, portName, OpenLevel, devMode, &handle))) {
        EPDIFreeLibrary();
        return false;
    }
    FDriverHandle = handle;
    return true;
}

bool TEpsonPrinterDriverInterface::CheckPIMSupport()
{
    if (!FEnabled) {
        showError(7535);
        return false;
    }
    std::uint8_t record[8] = {};
    if (!CheckEPDIFuncRetCode(FFunctions.EPDM_GetData(FDriverHandle, DataPrinterInfo, record)))
        return false;
    // The record is read as four 16-bit words. Unless the first is 1 and the fourth is 2, the
    // printer is treated as lacking photo-matching.
    if (word(record, 0) != 1 || word(record, 3) != 2) {
        showError(7535);
        return false;
    }

    TEpdmRange sizes;
    // This is the first of two range calls: with an empty list, it only reports count and
    // elementSize.
    if (!CheckEPDIFuncRetCode(FFunctions.EPDM_GetRange(FDriverHandle, DataPrintMode, sizes)))
        return false;
    // The modes are 16-bit numbers; a list of anything else is not one we can read.
    const std::uint16_t count = sizes.count;
    if (sizes.elementSize != sizeof(std::uint16_t)) {
        showError(7535);
        return false;
    }
    // The list holds count × 2 bytes; a count of 5 gives a 10-byte list for the second call to
    // fill.
    std::vector<std::uint8_t> list(std::size_t(count) * sizeof(std::uint16_t));
    TEpdmRange filled;
    filled.count = count;
    filled.elementSize = sizes.elementSize;
    filled.list = list;
    if (!CheckEPDIFuncRetCode(FFunctions.EPDM_GetRange(FDriverHandle, DataPrintMode, filled)))
        return false;
    // The loop looks for PIMPrintMode (6) among the driver's modes, read one 16-bit word at a
    // time.
    for (std::size_t i = 0; i < count; ++i) {
        if (word(list, i) == PIMPrintMode)
            return true;
    }
    showError(7535);
    return false;
}

bool TEpsonPrinterDriverInterface::SetPIMMode()
{
    if (!FEnabled) {
        showError(7531);
        return false;
    }
    if (!CheckEPDIFuncRetCode(FFunctions.EPDM_SetData(FDriverHandle, DataPrintMode, PIMPrintMode)))
        return false;
    // An empty span asks only for the size. Sizes of zero or less, or above MaxDevModeSize (1 <<
    // 20), are refused before anything is allocated.
    const int size = FFunctions.EPDM_GetDevMode(FDriverHandle, {});
    if (size <= 0 || size > MaxDevModeSize) {
        showError(7531);
        return false;
    }
    std::vector<std::uint8_t> devMode(static_cast<std::size_t>(size));
    // The filled device mode is only checked for success. Its bytes are dropped when the function
    // returns.
    if (FFunctions.EPDM_GetDevMode(FDriverHandle, devMode) == 0) {
        showError(7531);
        return false;
    }
    return true;
}

std::shared_ptr<TPrintDevice> TEpsonPrinterDriverInterface::CreateDCA()
{
    std::shared_ptr<TPrintDevice> device;
    if (FEnabled)
        device = FFunctions.EPDM_CreateDC(FDriverHandle);
    if (!device)
        showError(7531);
    return device;
}

bool TEpsonPrinterDriverInterface::Close()
{
    if (!FEnabled)
        return false;
    if (FDriverHandle != 0) {
        // EPDM_Close's result is ignored; the handle is cleared either way.
        FFunctions.EPDM_Close(FDriverHandle);
        FDriverHandle = 0;
    }
    return true;
}

bool TEpsonPrinterDriverInterface::CheckEPDIFuncRetCode(int code)
{
    // Codes -2 to -6 map to consecutive messages: -2 gives 7526 and -6 gives 7530. A -1 gives
    // 7532. Any other non-zero code, positive ones included, gives 7531.
    switch (code) {
    case 0:
        return true;
    case -1:
        showError(7532);
        break;
    case -2:
    case -3:
    case -4:
    case -5:
    case -6:
        showError(7526 + (-code - 2));
        break;
    default:
        showError(7531);
        break;
    }
    return false;
}
