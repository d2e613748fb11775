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
class TJobOptions
{
public:
    explicit TJobOptions(const QPrinter &printer)
    {
        add("media", printer.pageLayout().pageSize().key());
        if (printer.copyCount() > 1) {
            add("copies", QString::number(printer.copyCount()));
            if (printer.collateCopies())
                add("Collate", QStringLiteral("True"));
        }
        const bool portrait = printer.pageLayout().orientation() == QPageLayout::Portrait;
        switch (printer.duplex()) {
        case QPrinter::DuplexNone: add("sides", QStringLiteral("one-sided")); break;
        case QPrinter::DuplexAuto:
            add("sides", portrait ? QStringLiteral("two-sided-long-edge") : QStringLiteral("two-sided-short-edge"));
            break;
        case QPrinter::DuplexLongSide: add("sides", QStringLiteral("two-sided-long-edge")); break;
        case QPrinter::DuplexShortSide: add("sides", QStringLiteral("two-sided-short-edge")); break;
        }
        if (!portrait)
            add("landscape", QString());
        constexpr auto CupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
        const QStringList chosen = printer.printEngine()->property(CupsOptions).toStringList();
        for (qsizetype i = 0; i + 1 < chosen.size(); i += 2)
            add(chosen[i].toLocal8Bit(), chosen[i + 1]);
    }
    ~TJobOptions() { cupsFreeOptions(m_count, m_options); }
    TJobOptions(const TJobOptions &) = delete;
    TJobOptions &operator=(const TJobOptions &) = delete;

    int count() const noexcept { return m_count; }
    cups_option_t *options() const noexcept { return m_options; }

private:
    void add(const QByteArray &name, const QString &value)
    {
        m_count = cupsAddOption(name.constData(), value.toLocal8Bit().constData(), m_count, &m_options);
    }

    int m_count = 0;
    cups_option_t *m_options = nullptr;
};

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
    const auto fail = [&](const QString &reason) {
        return EPrintJobError(
            QStringLiteral("%1 could not be sent to the printer \"%2\": %3").arg(document, name, reason));
    };
    // An instance ("q1/draft") prints on its queue.
    const QByteArray queue = name.section(u'/', 0, 0).toLocal8Bit();
    if (device.outputFormat() != QPrinter::NativeFormat || device.printerName() != name) {
        // A printer made for the job cannot take a queue removed since the dialog: the
        // print system says why.
        const QString missing = CupsMissingQueueReason(queue);
        throw fail(missing.isEmpty() ? QStringLiteral("The printer is not available.") : missing);
    }
    const QTemporaryDir folder;
    if (!folder.isValid())
        throw fail(folder.errorString());
    // A name without ".pdf" keeps the printer's own engine, which then writes its
    // document into the file instead of submitting it.
    const QString file = folder.filePath(QStringLiteral("job"));
    device.setOutputFileName(file);
    {
        const auto restore = qScopeGuard([&] { device.setOutputFileName(QString()); });
        paint(device);
    }
    const TJobOptions options(device);
    const QByteArray title = device.docName().toLocal8Bit();
    if (cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.constData(), QFile::encodeName(file).constData(), title.constData(),
                       options.count(), options.options())
        <= 0)
        throw fail(CupsFailureReason(queue));
}
