#include "RawJobSink.h"

#include <cups/cups.h>

EPrintJobError::EPrintJobError(const QString &document, const QString &printer, const QString &reason)
    : Exception(QStringLiteral("%1 could not be sent to the printer \"%2\": %3").arg(document, printer, reason))
{
}

TRawJobSink::~TRawJobSink() = default;

QByteArray TRawJobSink::lineBytes(const QString &line)
{
    // The writer keeps its lines 7-bit; Latin-1 leaves them as they are.
    return line.toLatin1() + QByteArrayLiteral(" \r\n");
}

QByteArray CupsQueue(const QString &printer)
{
    return printer.section(u'/', 0, 0).toLocal8Bit();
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
    calls.createJob = [](const QByteArray &queue, const QByteArray &title, const TCupsOptions &options) {
        int count = 0;
        cups_option_t *list = nullptr;
        for (const auto &[name, value] : options)
            count = cupsAddOption(name.constData(), value.constData(), count, &list);
        const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.constData(), title.constData(), count, list);
        cupsFreeOptions(count, list);
        return job;
    };
    calls.startDocument = [](const QByteArray &queue, int job, const QByteArray &format) {
        return cupsStartDocument(CUPS_HTTP_DEFAULT, queue.constData(), job, "", format.constData(), 1)
            == HTTP_STATUS_CONTINUE;
    };
    calls.writeRequestData = [](const QByteArray &data) {
        return cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.constData(), size_t(data.size())) == HTTP_STATUS_CONTINUE;
    };
    calls.finishDocument = [](const QByteArray &queue) {
        return cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData()) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    };
    calls.cancelJob = [](const QByteArray &queue, int job) {
        cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), job, 0);
    };
    calls.lastError = [](const QByteArray &queue) { return CupsFailureReason(queue); };
    return calls;
}

TCupsJob::TCupsJob(TCupsCalls calls, const QString &printer, QString document, const QByteArray &title,
                   const TCupsOptions &options, const QByteArray &format)
    : m_calls(std::move(calls))
    , m_printer(printer)
    , m_document(std::move(document))
    , m_queue(CupsQueue(printer))
{
    m_job = m_calls.createJob(m_queue, title, options);
    if (m_job <= 0)
        failWithLastError();
    if (!m_calls.startDocument(m_queue, m_job, format)) {
        // No destructor runs for an object that was never made: cancel here.
        const QString reason = m_calls.lastError(m_queue);
        m_calls.cancelJob(m_queue, m_job);
        fail(reason);
    }
}

TCupsJob::~TCupsJob()
{
    if (m_job > 0 && !m_finished)
        m_calls.cancelJob(m_queue, m_job);
}

void TCupsJob::write(const QByteArray &data)
{
    if (!m_calls.writeRequestData(data))
        failWithLastError();
}

void TCupsJob::finish()
{
    if (!m_calls.finishDocument(m_queue))
        failWithLastError();
    m_finished = true;
}

void TCupsJob::fail(const QString &reason) const
{
    throw EPrintJobError(m_document, m_printer, reason);
}

void TCupsJob::failWithLastError() const
{
    // Read before anything else talks to the scheduler: cancelling the job would
    // replace the reason with its own answer.
    fail(m_calls.lastError(m_queue));
}

TCupsJobSink::TCupsJobSink(QString printerName, TCupsCalls calls)
    : m_printer(std::move(printerName))
    , m_calls(std::move(calls))
{
}

void TCupsJobSink::sendJob(const QStringList &lines)
{
    TCupsJob job(m_calls, m_printer, QStringLiteral("The PostScript report"), QByteArray(), {},
                 QByteArrayLiteral(CUPS_FORMAT_RAW));
    for (const QString &line : lines)
        job.write(lineBytes(line));
    job.finish();
}
