#pragma once

#include "PimLibrary.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QPrinter;
class TEpsonPrinterDriverInterface;
class TPrintDevice;

// Tells whether a JPEG file carries photo-matching print hints, and prints such a file
// with the photo-matching library's enhancement at the full printable size of the page,
// through the printer driver's photo-matching mode. Every failure shows the library's
// or the driver's message (or none for codes without one) and answers false.
class TPIMCtrl : public QObject
{
    Q_OBJECT

public:
    // Picture mode of JPEG data.
    static constexpr int PictureModeJpeg = 601;
    static constexpr int DisplayLevel = 100;
    static constexpr int PrintLevel = 200;

    explicit TPIMCtrl(QObject *owner = nullptr);
    ~TPIMCtrl() override;

    void Setm_CurrentPathName(const QString &path) { FPath = path; }
    const QString &Getm_CurrentPathName() const noexcept { return FPath; }

    bool CreatePim(const QString &path);
    bool DeletePim();
    // True only when the file carries photo-matching data; false without a message when
    // the library is not there.
    bool IsPIMImage(const QString &path);
    bool GetAvailablePrintMode(int *mode);
    // The enhanced picture for display into `bitmap`; on failure everything is let go.
    void OpenPIMImage(QImage &bitmap);
    bool PrintPIMImage();
    void FreeMemory();
    void DeleteImage();
    // True for the library's success codes (0 to 7); the error codes show their message.
    bool CheckPIMFuncRetCode(int code);

    // The steps, in the order printing takes them.
    bool InitializeControlImage(const QString &path);
    bool LoadJpegData(const QString &path);
    bool SetPimMode(int mode);
    bool DoSampling(int level);
    bool DoEnhance(std::vector<std::uint8_t> &target, int level);
    void RGBtoWinBGR(std::vector<std::uint8_t> &buffer) const;
    bool LoadPIMImage(const std::vector<std::uint8_t> &buffer, QImage &bitmap, int width, int height);
    bool DoPrintPIMImage();
    bool PreparePrinting(QPrinter *printer);

    // Whether the name is one of a JPEG file the control accepts (".jpg", ".jpeg").
    static bool IsJpegFileName(const QString &path);
    // The library's value of a print mode (1, 2 or 4).
    static int LibraryPrintMode(int printMode) noexcept;
    // The available mode (6, 4, 2 or 1) of the library's flags.
    static int AvailableModeOf(std::uint32_t flags) noexcept;
    // The size a picture is printed at, from the page's top left corner.
    static QSize PrintTargetSize(QSize picture, QSize page) noexcept;
    // Bytes of one padded line of a picture `width` pixels wide (3 bytes a pixel).
    static qint64 PaddedLineLength(int width) noexcept;
    // A picture of padded bottom-up B, G, R lines over `buffer` (no copy).
    static QImage BottomUpImage(const std::vector<std::uint8_t> &buffer, int width, int height);

    QString FPath = QStringLiteral(" ");
    std::uint8_t FFileKind = 0;
    std::uint8_t FDataKind = 0;
    TPimHandle FPimHandle = 0;
    int FAvailableMode = 0;
    int FPrintMode = 0;
    int FHeight = 0;
    int FWidth = 0;
    // Lines of width x 3 bytes (red, green, blue), the first decoded line stored last.
    std::vector<std::uint8_t> FPicture;
    // The enhanced pictures: padded lines of blue, green, red, bottom-up.
    std::vector<std::uint8_t> FEditImage;
    std::vector<std::uint8_t> FPrintImage;
    // The display and print pictures over those buffers.
    QImage FEditBitmap;
    QImage FPrintBitmap;
    std::shared_ptr<TPrintDevice> FPrinterDC;
    TEpsonPrinterDriverInterface *FDriver = nullptr;

private:
    bool checkFileKind(const QString &path);
    // Opens the picture, closing the one still open: the library's code, or none when
    // the library is not there or the name is not a JPEG file's.
    std::optional<int> openPicture(const QString &path);
    void showError(int id) const;
};
