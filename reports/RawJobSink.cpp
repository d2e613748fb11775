#include "RawJobSink.h"

#include <cups/cups.h>

#include <memory>

TRawJobSink::~TRawJobSink() = default;

QByteArray TRawJobSink::lineBytes(const QString &line)
{
    // The writer keeps its lines 7-bit; Latin-1 leaves them as they are.
    return line.toLatin1() + QByteArrayLiteral(" \r\n");
}

QString CupsFailureReason(const QByteArray &queue)
{
    const QString reason = QString::fromUtf8(cupsLastErrorString());
    if (cupsLastError() != IPP_STATUS_ERROR_INTERNAL)
        return reason;
    const QString missing = CupsMissingQueueReason(queue);
    return missing.isEmpty() ? reason : missing;
}

QString CupsMissingQueueReason(const QByteArray &queue)
{
    if (cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(), nullptr)) {
        cupsFreeDests(1, dest);
        return {};
    }
    return QString::fromUtf8(cupsLastErrorString());
}

TCupsCalls TCupsCalls::system()
{
    TCupsCalls calls;
    auto queue = std::make_shared<QByteArray>();
    calls.createJob = [queue](const QByteArray &printer) {
        *queue = printer;
        return cupsCreateJob(CUPS_HTTP_DEFAULT, printer.constData(), "", 0, nullptr);
    };
    calls.startDocument = [](const QByteArray &printer, int job) {
        return cupsStartDocument(CUPS_HTTP_DEFAULT, printer.constData(), job, "", CUPS_FORMAT_RAW, 1)
            == HTTP_STATUS_CONTINUE;
    };
    calls.writeRequestData = [](const QByteArray &data) {
        return cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.constData(), size_t(data.size())) == HTTP_STATUS_CONTINUE;
    };
    calls.finishDocument = [](const QByteArray &printer) {
        return cupsFinishDocument(CUPS_HTTP_DEFAULT, printer.constData()) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    };
    calls.lastError = [queue] { return CupsFailureReason(*queue); };
    return calls;
}

TCupsJobSink::TCupsJobSink(QString printerName, TCupsCalls calls)
    : m_printer(std::move(printerName))
    , m_calls(std::move(calls))
{
}

void TCupsJobSink::fail() const
{
    throw EPostscriptPrintError(QStringLiteral("The PostScript report could not be sent to the printer \"%1\": %2")
                                    .arg(m_printer, m_calls.lastError()));
}

void TCupsJobSink::sendJob(const QStringList &lines)
{
    const QByteArray printer = m_printer.toUtf8();
    const int job = m_calls.createJob(printer);
    if (job <= 0)
        fail();
    if (!m_calls.startDocument(printer, job))
        fail();
    for (const QString &line : lines) {
        if (!m_calls.writeRequestData(lineBytes(line)))
            fail();
    }
    if (!m_calls.finishDocument(printer))
        fail();
}
