/*
 * Prints pictures on the application's printer. A plain image is drawn with QPainter, placed by
 * the print options. A photo-matching JPEG goes through a TPIMCtrl made for the call.
 * PrintTargetRect computes the placement. PrintGraphic runs the painting inside SendPrintJob and
 * aborts the job on failure. PrintPIMImage picks the print mode from the picture's available modes
 * before decoding and printing.
 */
#include "PicturePrinting.h"

#include "Exception.h"
#include "PIMCtrl.h"
#include "Printer.h"
#include "WaitCursor.h"

#include <QPainter>
#include <QPrinter>

namespace Utils {

TPrintOptions PrintOptions;

QRect PrintTargetRect(QSize picture, QSize page, const TPrintOptions &options)
{
    const qint64 width = picture.width();
    const qint64 height = picture.height();
    const qint64 pageWidth = page.width();
    const qint64 pageHeight = page.height();
    if (width <= 0 || height <= 0 || pageWidth <= 0 || pageHeight <= 0)
        return {};

    // Without fitting, the picture keeps its size. When centred, the offsets are negative if the
    // picture is larger than the page.
    if (!options.FitToPage) {
        if (!options.CenterOnPage)
            return {0, 0, int(width), int(height)};
        return {int((pageWidth - width) / 2), int((pageHeight - height) / 2), int(width), int(height)};
    }

    // height / pageHeight >= width / pageWidth, without the division.
    qint64 targetWidth = pageWidth;
    qint64 targetHeight = pageHeight;
    // Example: a 300×200 picture on a 1000×1000 page gives 200000 < 300000, so the target is 1000
    // wide and 200×1000/300 = 666 high; centred, its top is at 167.
    if (height * pageWidth >= width * pageHeight)
        targetWidth = width * pageHeight / height;
    else
        targetHeight = height * pageWidth / width;
    qint64 left = 0;
    qint64 top = 0;
    if (options.CenterOnPage) {
        left = (pageWidth - targetWidth) / 2;
        top = (pageHeight - targetHeight) / 2;
    }
    return {int(left), int(top), int(targetWidth), int(targetHeight)};
}

void PrintGraphic(const QString &title, const QImage &picture, const TPrintOptions &options)
{
    TWaitCursor wait;
    QPrinter *printer = Printer();
    Q_ASSERT_X(printer, "PrintGraphic", "aPrinter");
    if (!printer || picture.isNull())
        return;
    printer->setDocName(title);

    SendPrintJob(*printer, *printer, QStringLiteral("The picture"), [&](QPrinter &device) {
        QPainter painter;
        try {
            if (!painter.begin(&device))
                throw Exception(QStringLiteral("The printer could not start the print job."));
            const QRect target = PrintTargetRect(picture.size(), QSize(device.width(), device.height()), options);
            // The shared picture itself: the printer scales it while it writes the page.
            painter.drawImage(target, picture);
            if (!painter.end())
                throw Exception(QStringLiteral("The print job could not be completed."));
        } catch (...) {
            // The job is aborted only if painting had begun. The exception is then rethrown so
            // SendPrintJob sees the failure.
            if (painter.isActive()) {
                device.abort();
                painter.end();
            }
            throw;
        }
    });
}

bool PrintPIMImage(const QString &, const QString &path, const TPrintOptions &)
{
    TPIMCtrl control;
    control.Setm_CurrentPathName(path);
    if (!control.CreatePim(path))
        return false;
    int available = 0;
    if (!control.GetAvailablePrintMode(&available))
        return false;
    // Available mode 2 gives print mode 4, which the library receives as 2. Available 4 or 6 gives
    // 2, sent as 6. Anything else gives 1.
    if (available == 2)
        control.FPrintMode = 4;
    else if (available == 4 || available == 6)
        control.FPrintMode = 2;
    else
        control.FPrintMode = 1;
    {
        QImage temporary;
        // This call runs the decoding that printing relies on, and the display image is dropped at
        // once. On failure it clears everything, so PrintPIMImage then answers false.
        control.OpenPIMImage(temporary);
    }
    return control.PrintPIMImage();
}

bool IsPIMImage(const QString &path)
{
    // The control's destructor closes the picture this check opened.
    TPIMCtrl control;
    control.Setm_CurrentPathName(path);
    return control.IsPIMImage(path);
}

} // namespace Utils
