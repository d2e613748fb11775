#include "Printer.h"

#include "RawJobSink.h"

#include <QCoreApplication>
#include <QFile>
#include <QPageLayout>
#include <QPrintEngine>
#include <QPrinter>
#include <QScopeGuard>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cups/cups.h>

namespace {

std::unique_ptr<QPrinter> &current()
{
    static std::unique_ptr<QPrinter> printer;
    return printer;
}

// The print system's plug-in is gone once the application object is: free the printer
// before that, not among the static objects at exit.
void freePrinter()
{
    current().reset();
}

void watchApplicationEnd()
{
    static bool registered = false;
    if (!registered && QCoreApplication::instance()) {
        qAddPostRoutine(freePrinter);
        registered = true;
    }
}

// The options Qt's CUPS engine sends with a job: paper, copies, sides, orientation,
// and what the user set on the print dialog's options page (its private key 0xfe00).
TCupsOptions jobOptions(const QPrinter &printer)
{
    TCupsOptions options;
    const auto add = [&](const QByteArray &name, const QByteArray &value) { options.emplace_back(name, value); };
    add("media", printer.pageLayout().pageSize().key().toLocal8Bit());
    if (printer.copyCount() > 1) {
        add("copies", QByteArray::number(printer.copyCount()));
        if (printer.collateCopies())
            add("Collate", "True");
    }
    const bool portrait = printer.pageLayout().orientation() == QPageLayout::Portrait;
    switch (printer.duplex()) {
    case QPrinter::DuplexNone: add("sides", "one-sided"); break;
    case QPrinter::DuplexAuto:
        add("sides", portrait ? "two-sided-long-edge" : "two-sided-short-edge");
        break;
    case QPrinter::DuplexLongSide: add("sides", "two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: add("sides", "two-sided-short-edge"); break;
    }
    if (!portrait)
        add("landscape", QByteArray());
    constexpr auto CupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
    const QStringList chosen = printer.printEngine()->property(CupsOptions).toStringList();
    for (qsizetype i = 0; i + 1 < chosen.size(); i += 2)
        add(chosen[i].toLocal8Bit(), chosen[i + 1].toLocal8Bit());
    return options;
}

} // namespace

QPrinter *Printer()
{
    auto &printer = current();
    if (!printer) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        watchApplicationEnd();
    }
    return printer.get();
}

std::unique_ptr<QPrinter> ReportPrinter(const QPrinter &chosen)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(chosen.outputFormat());
    if (chosen.outputFormat() == QPrinter::NativeFormat)
        printer->setPrinterName(chosen.printerName());
    printer->setOutputFileName(chosen.outputFileName());
    printer->setDocName(chosen.docName());
    printer->setCopyCount(chosen.copyCount());
    printer->setCollateCopies(chosen.collateCopies());
    printer->setDuplex(chosen.duplex());
    printer->setColorMode(chosen.colorMode());
    return printer;
}

std::unique_ptr<QPrinter> SetPrinter(std::unique_ptr<QPrinter> printer)
{
    watchApplicationEnd();
    std::swap(current(), printer);
    return printer;
}

void SendPrintJob(const QPrinter &chosen, QPrinter &device, const QString &document,
                  const std::function<void(QPrinter &)> &paint)
{
    const QString name = chosen.printerName();
    if (chosen.outputFormat() != QPrinter::NativeFormat || !chosen.outputFileName().isEmpty() || name.isEmpty()) {
        paint(device);
        return;
    }
    const QByteArray queue = CupsQueue(name);
    if (device.outputFormat() != QPrinter::NativeFormat || device.printerName() != name) {
        // A printer made for the job cannot take a queue removed since the dialog: the
        // print system says why.
        const QString missing = CupsMissingQueueReason(queue);
        throw EPrintJobError(document, name,
                             missing.isEmpty() ? QStringLiteral("The printer is not available.") : missing);
    }
    const QTemporaryDir folder;
    if (!folder.isValid())
        throw EPrintJobError(document, name, folder.errorString());
    // A name without ".pdf" keeps the printer's own engine, which then writes its
    // document into the file instead of submitting it.
    const QString file = folder.filePath(QStringLiteral("job"));
    device.setOutputFileName(file);
    {
        const auto restore = qScopeGuard([&] { device.setOutputFileName(QString()); });
        paint(device);
    }
    QFile painted(file);
    if (!painted.open(QIODevice::ReadOnly))
        throw EPrintJobError(document, name, painted.errorString());
    TCupsJob job(TCupsCalls::system(), name, document, device.docName().toLocal8Bit(), jobOptions(device),
                 QByteArrayLiteral(CUPS_FORMAT_AUTO));
    for (QByteArray piece; !(piece = painted.read(64 * 1024)).isEmpty();)
        job.write(piece);
    if (painted.error() != QFileDevice::NoError)
        job.fail(painted.errorString());
    job.finish();
}
