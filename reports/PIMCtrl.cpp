/*
 * Opens a JPEG in the photo-matching library, decodes its pixels, then samples and enhances them
 * into a padded BGR buffer. That buffer is either wrapped as a display image or printed through
 * the driver interface. The steps run in this order: CreatePim and GetAvailablePrintMode,
 * LoadJpegData filling FPicture, SetPimMode, DoSampling, DoEnhance into FEditImage or FPrintImage,
 * RGBtoWinBGR, then BottomUpImage over that buffer. FPimHandle is the open library picture, which
 * DeletePim closes. FWidth and FHeight from LoadJpegData set every buffer size. FEditBitmap and
 * FPrintBitmap point into the buffers without copying, so they are always cleared before their
 * buffers are released.
 */
#include "PIMCtrl.h"

#include "EpsonPrinterDriverInterface.h"
#include "JpegCodec.h"
#include "MessageDlg.h"
#include "PrintDevice.h"
#include "Printer.h"
#include "WaitCursor.h"

#include <QFileInfo>
#include <QPrinter>

#include <algorithm>
#include <climits>
#include <new>
#include <utility>

namespace {

// Library codes that mean the enhancement went wrong.
bool enhanceFailed(int code)
{
    // EnhanceLine returns either a count of ready lines or a code. Only these three codes are
    // treated as failures; any other negative value simply gives zero lines.
    return code == -1005 || code == -1007 || code == -1009;
}

bool takeLineFailed(int code)
{
    return code == -1005 || code == -1009;
}

void release(std::vector<std::uint8_t> &buffer)
{
    // Swapping with an empty vector frees the capacity, which clear() would keep.
    std::vector<std::uint8_t>().swap(buffer);
}

} // namespace

TPIMCtrl::TPIMCtrl(QObject *owner)
    : QObject(owner)
    , FDriver(new TEpsonPrinterDriverInterface(this))
{
}

TPIMCtrl::~TPIMCtrl()
{
    // The print device is dropped and the library picture closed before the driver goes. The
    // driver is deleted explicitly, and its destructor closes the driver and frees its library; a
    // deleted QObject child leaves its parent's list, so there is no second delete.
    FPrinterDC.reset();
    DeletePim();
    delete FDriver;
    FDriver = nullptr;
    FreeMemory();
}

void TPIMCtrl::showError(int id) const
{
    ShowMessageDlgRes(id, TMsgDlgType::mtError, TMsgDlgBtn::mbOK);
}

bool TPIMCtrl::CheckPIMFuncRetCode(int code)
{
    // Codes 0 to 7 count as success. Unlisted negative codes answer false with no message.
    switch (code) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
        return true;
    case -1001: showError(7502); break;
    case -1002: showError(7504); break;
    case -1003: showError(7505); break;
    case -1004: showError(7515); break;
    case -1005: showError(7507); break;
    case -1006: showError(7508); break;
    case -1007: showError(7510); break;
    case -1008: showError(7511); break;
    case -1009: showError(7509); break;
    default: break;
    }
    return false;
}

bool TPIMCtrl::IsJpegFileName(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
}

bool TPIMCtrl::checkFileKind(const QString &path)
{
    // A name without a JPEG suffix is reported as library code -1001, which shows message 7502.
    FFileKind = IsJpegFileName(path) ? 1 : 0;
    if (FFileKind == 0) {
        CheckPIMFuncRetCode(-1001);
        return false;
    }
    return true;
}

std::optional<int> TPIMCtrl::openPicture(const QString &path)
{
    TPimLibrary &library = pimLibrary();
    // An unavailable library gives nullopt without any message, before the name is checked.
    if (!library.available() || !checkFileKind(path))
        return std::nullopt;
    // DeletePim closes the previous picture and also releases FPicture, so decoded pixels never
    // outlive their picture.
    if (FPimHandle != 0)
        DeletePim();
    // The whole path: cut short it could name another file.
    TPimHandle handle = 0;
    const int code = library.OpenPicture(path, &handle);
    // The handle is stored even when the code is a failure, so the caller's DeletePim can close
    // whatever was opened.
    FPimHandle = handle;
    return code;
}

bool TPIMCtrl::CreatePim(const QString &path)
{
    const std::optional<int> code = openPicture(path);
    if (!code)
        return false;
    if (CheckPIMFuncRetCode(*code))
        return true;
    DeletePim();
    return false;
}

bool TPIMCtrl::IsPIMImage(const QString &path)
{
    const std::optional<int> code = openPicture(path);
    if (!code)
        return false;
    if (!CheckPIMFuncRetCode(*code)) {
        DeletePim();
        return false;
    }
    // Code 1: a JPEG without photo-matching data.
    return *code != 1;
}

bool TPIMCtrl::DeletePim()
{
    release(FPicture);
    FDataKind = 0;
    if (FPimHandle != 0) {
        // If closing fails, the handle is kept and false returned, but FPicture has already been
        // released.
        if (pimLibrary().ClosePicture(FPimHandle) < 0)
            return false;
        FPimHandle = 0;
    }
    return true;
}

int TPIMCtrl::AvailableModeOf(std::uint32_t flags) noexcept
{
    // Worked values: flags 6 give 6, flags 4 give 4, flags 2 give 2, and flags 0 or 1 give 1.
    const bool two = (flags & 2u) != 0;
    const bool four = (flags & 4u) != 0;
    if (two && four)
        return 6;
    if (four)
        return 4;
    if (two)
        return 2;
    return 1;
}

int TPIMCtrl::LibraryPrintMode(int printMode) noexcept
{
    // Print mode 1 stays 1 and 4 becomes 2; any other value, 2 included, becomes 6.
    if (printMode == 1)
        return 1;
    if (printMode == 4)
        return 2;
    return 6;
}

bool TPIMCtrl::GetAvailablePrintMode(int *mode)
{
    std::uint32_t flags = 0;
    if (FPimHandle == 0 || !CheckPIMFuncRetCode(pimLibrary().GetAvailableModes(FPimHandle, &flags)))
        return false;
    if (mode)
        *mode = AvailableModeOf(flags);
    return true;
}

bool TPIMCtrl::SetPimMode(int mode)
{
    if (FPimHandle == 0)
        return false;
    TPimLibrary &library = pimLibrary();
    // A failure to set the picture mode is reported. SetPrintMode's result is ignored.
    const int code = library.SetPictureMode(FPimHandle, PictureModeJpeg);
    if (code < 0) {
        CheckPIMFuncRetCode(code);
        return false;
    }
    library.SetPrintMode(FPimHandle, mode);
    return true;
}

qint64 TPIMCtrl::PaddedLineLength(int width) noexcept
{
    // Each line is rounded up to a multiple of 4 bytes. Width 5 gives 15 bytes, padded to 16;
    // width 4 gives 12, left as is.
    return (qint64(width) * 3 + 3) / 4 * 4;
}

bool TPIMCtrl::DoSampling(int level)
{
    const qint64 lineLength = qint64(FWidth) * 3;
    // FPicture must hold exactly FHeight unpadded lines of FWidth × 3 bytes, as LoadJpegData
    // leaves it.
    if (FHeight <= 0 || FWidth <= 0 || qint64(FPicture.size()) != lineLength * FHeight)
        return false;
    TPimLibrary &library = pimLibrary();
    const TPimSamplingInfo info{FHeight, FWidth, int(lineLength)};
    const int code = library.BeginSampling(FPimHandle, info, level);
    if (!CheckPIMFuncRetCode(code))
        return false;
    // Only code 2 asks for the lines; any other success code means sampling needs no line data.
    if (code != 2)
        return true;
    for (int i = 0; i < FHeight; ++i) {
        const std::span<const std::uint8_t> line(FPicture.data() + i * lineLength, std::size_t(lineLength));
        const int lineCode = library.SampleLine(FPimHandle, line);
        if (!CheckPIMFuncRetCode(lineCode))
            return false;
        // Code 6 from a line means the library wants no more lines, so the rest are skipped.
        if (lineCode == 6)
            break;
    }
    return CheckPIMFuncRetCode(library.EndSampling(FPimHandle));
}

bool TPIMCtrl::DoEnhance(std::vector<std::uint8_t> &target, int level)
{
    const qint64 inputLength = qint64(FWidth) * 3;
    const qint64 outputLength = PaddedLineLength(FWidth);
    if (FHeight <= 0 || FWidth <= 0 || qint64(FPicture.size()) != inputLength * FHeight)
        return false;
    try {
        // The output buffer is allocated before the library starts, so a failed allocation leaves
        // target untouched.
        std::vector<std::uint8_t> fresh(std::size_t(outputLength * FHeight));
        target.swap(fresh);
    } catch (const std::bad_alloc &) {
        showError(7505);
        return false;
    }

    try {
        TPimLibrary &library = pimLibrary();
        const TPimEnhanceInfo info{FHeight, FWidth, int(outputLength), int(inputLength)};
        if (!CheckPIMFuncRetCode(library.BeginEnhance(FPimHandle, info, level)))
            return false;
        int produced = 0;
        for (int i = 0; i < FHeight; ++i) {
            const std::span<const std::uint8_t> input(FPicture.data() + i * inputLength, std::size_t(inputLength));
            // One input line can release zero or more output lines. These are copied into
            // consecutive padded rows of target.
            const int ready = library.EnhanceLine(FPimHandle, input);
            if (enhanceFailed(ready)) {
                showError(7513);
                return false;
            }
            for (int k = 0; k < ready; ++k) {
                // More lines than the picture has would be written past its end.
                if (produced >= FHeight) {
                    showError(7513);
                    return false;
                }
                const std::span<std::uint8_t> output(target.data() + produced * outputLength,
                                                     std::size_t(outputLength));
                if (takeLineFailed(library.GetEnhancedLine(FPimHandle, output))) {
                    showError(7513);
                    return false;
                }
                ++produced;
            }
        }
        // EndEnhance's result is ignored.
        library.EndEnhance(FPimHandle);
        return true;
    } catch (...) {
        showError(7542);
        return false;
    }
}

void TPIMCtrl::RGBtoWinBGR(std::vector<std::uint8_t> &buffer) const
{
    const qint64 stride = PaddedLineLength(FWidth);
    // A buffer shorter than FHeight padded lines is left unchanged.
    if (FWidth <= 0 || FHeight <= 0 || qint64(buffer.size()) < stride * FHeight)
        return;
    for (int y = 0; y < FHeight; ++y) {
        std::uint8_t *pixel = buffer.data() + y * stride;
        std::uint8_t *const end = pixel + qint64(FWidth) * 3;
        // Bytes 0 and 2 of each pixel are swapped; the padding at the end of each line is not
        // touched.
        for (; pixel != end; pixel += 3)
            std::swap(pixel[0], pixel[2]);
    }
}

bool TPIMCtrl::LoadJpegData(const QString &path)
{
    TPimPictureReader &reader = pimPictureReader();
    int width = 0;
    int height = 0;
    if (!reader.available() || reader.BeginYccDecode(path, &width, &height) != 0) {
        showError(7502);
        return false;
    }
    struct EndDecode
    {
        TPimPictureReader &reader;
        // This guard calls EndYccDecode on every return once decoding has begun, the failure paths
        // included.
        ~EndDecode() { reader.EndYccDecode(); }
    } endDecode{reader};

    // The kind is set before the size checks. PrintPIMImage therefore also checks that FPicture is
    // not empty.
    FDataKind = 1;
    const qint64 pixels = qint64(width) * height;
    if (width <= 0 || height <= 0 || pixels > tw::document::kDefaultPixelLimit) {
        showError(7505);
        return false;
    }
    FWidth = width;
    FHeight = height;
    const qint64 lineLength = qint64(width) * 3;
    try {
        release(FPicture);
        // resize zero-fills the buffer, so lines the reader never delivers stay black.
        FPicture.resize(std::size_t(pixels * 3));
    } catch (const std::bad_alloc &) {
        release(FPicture);
        showError(7505);
        return false;
    }

    // The first line read goes last; each further line one up.
    qint64 row = height - 1;
    bool more = true;
    while (more) {
        if (row < 0) {
            // The reader has more lines than it said the picture has.
            release(FPicture);
            showError(7502);
            return false;
        }
        // `more` is cleared before each call, so reading stops unless the reader sets it again.
        more = false;
        const std::span<std::uint8_t> line(FPicture.data() + row * lineLength, std::size_t(lineLength));
        // A reader error ends reading early, but the lines read so far are kept and the load still
        // succeeds.
        if (reader.GetYccLine(line, &more) != 0)
            break;
        --row;
    }
    return true;
}

bool TPIMCtrl::InitializeControlImage(const QString &path)
{
    if (!CreatePim(path) || !GetAvailablePrintMode(&FAvailableMode))
        return false;
    if (!LoadJpegData(path))
        return false;
    // The path is kept only after decoding succeeds.
    FPath = path;
    if (!SetPimMode(LibraryPrintMode(FPrintMode)) || !DoSampling(DisplayLevel) || !DoEnhance(FEditImage, DisplayLevel))
        return false;
    RGBtoWinBGR(FEditImage);
    return true;
}

QImage TPIMCtrl::BottomUpImage(const std::vector<std::uint8_t> &buffer, int width, int height)
{
    const qint64 stride = PaddedLineLength(width);
    // The stride must fit the int range Qt uses for lines, and the buffer must hold every padded
    // line.
    if (width <= 0 || height <= 0 || qint64(buffer.size()) < stride * height || stride > INT_MAX)
        return {};
    // The image reads the buffer in place, so the buffer must stay alive and unresized while the
    // image exists.
    return QImage(buffer.data(), width, height, qsizetype(stride), QImage::Format_BGR888);
}

bool TPIMCtrl::LoadPIMImage(const std::vector<std::uint8_t> &buffer, QImage &bitmap, int width, int height)
{
    FEditBitmap = BottomUpImage(buffer, width, height);
    if (FEditBitmap.isNull())
        return false;
    // Mirroring turns the bottom-up lines upright and makes a copy, so `bitmap` does not depend on
    // the buffer.
    bitmap = FEditBitmap.mirrored(false, true).convertToFormat(QImage::Format_RGB32);
    return !bitmap.isNull();
}

void TPIMCtrl::OpenPIMImage(QImage &bitmap)
{
    TWaitCursor wait;
    if (QFileInfo::exists(FPath) && InitializeControlImage(FPath)
        && LoadPIMImage(FEditImage, bitmap, FWidth, FHeight))
        return;
    // Any failure clears the path, the buffers and the picture, which also resets FDataKind. A
    // later PrintPIMImage then finds nothing to print.
    DeleteImage();
}

bool TPIMCtrl::PrintPIMImage()
{
    // The print image is cleared before its buffer is released, because it points into that
    // buffer.
    FPrintBitmap = QImage();
    release(FPrintImage);
    // Nothing was read: there is nothing to print.
    if (FDataKind == 1 && !FPicture.empty() && SetPimMode(LibraryPrintMode(FPrintMode))
        && DoSampling(PrintLevel) && DoEnhance(FPrintImage, PrintLevel)) {
        RGBtoWinBGR(FPrintImage);
        return DoPrintPIMImage();
    }
    DeleteImage();
    return false;
}

QSize TPIMCtrl::PrintTargetSize(QSize picture, QSize page) noexcept
{
    const qint64 width = picture.width();
    const qint64 height = picture.height();
    const qint64 pageWidth = page.width();
    const qint64 pageHeight = page.height();
    if (width <= 0 || height <= 0 || pageWidth <= 0 || pageHeight <= 0)
        return {};
    // A square picture takes the shorter page side for both sides.
    if (width == height) {
        const int side = int(std::min(pageWidth, pageHeight));
        return {side, side};
    }
    // The scale ratios are compared as integers × 10000, and the smaller ratio picks the side that
    // fills the page. Example: a 400×300 picture on a 2000×1000 page gives rx 50000 and ry 33333,
    // so the size is 1333×1000.
    const qint64 rx = pageWidth * 10000 / width;
    const qint64 ry = pageHeight * 10000 / height;
    if (ry < rx)
        return {int(width * pageHeight / height), int(pageHeight)};
    return {int(pageWidth), int(height * pageWidth / width)};
}

bool TPIMCtrl::DoPrintPIMImage()
{
    if (!PreparePrinting(Printer()))
        return false;
    const QSize target = PrintTargetSize({FWidth, FHeight}, FPrinterDC->PageSize());
    FPrintBitmap = BottomUpImage(FPrintImage, FWidth, FHeight);
    // EndDoc runs whenever StartDoc succeeded, even if drawing then failed.
    const bool started = !FPrintBitmap.isNull() && !target.isEmpty() && FPrinterDC->StartDoc(FPath);
    const bool drawn = started && FPrinterDC->StretchBottomUp(QRect(QPoint(0, 0), target), FPrintBitmap);
    const bool ended = started && FPrinterDC->EndDoc();
    if (!drawn || !ended) {
        showError(7531);
        return false;
    }
    return true;
}

bool TPIMCtrl::PreparePrinting(QPrinter *printer)
{
    if (!printer)
        return false;
    // CUPS has no port and no device-mode block: the driver gets the name alone.
    const QString device = printer->printerName();
    const QString port;
    const QByteArray devMode;
    // The driver has already shown its own message when loading fails.
    if (!FDriver->EPDILoadLibrary(device))
        return false;
    // Each driver step shows its own message on failure, and the later steps are skipped.
    if (FDriver->Open(device, port, devMode) && FDriver->CheckPIMSupport() && FDriver->SetPIMMode()) {
        FPrinterDC = FDriver->CreateDCA();
        return FPrinterDC != nullptr;
    }
    return false;
}

void TPIMCtrl::FreeMemory()
{
    FEditBitmap = QImage();
    FPrintBitmap = QImage();
    release(FEditImage);
    release(FPrintImage);
}

void TPIMCtrl::DeleteImage()
{
    FPath.clear();
    FreeMemory();
    DeletePim();
}
