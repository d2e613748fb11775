#pragma once

#include "Exception.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

// A print job that did not reach the printer; the message names what was printed, the
// printer and the print system's reason.
class EPrintJobError : public Exception
{
public:
    EPrintJobError(const QString &document, const QString &printer, const QString &reason);
};

// Where raw print jobs go: each call is one job, its lines sent unchanged, each
// followed by a blank, a carriage return and a line feed. Throws on failure.
class TRawJobSink
{
public:
    virtual ~TRawJobSink();
    virtual void sendJob(const QStringList &lines) = 0;

    // A line as it goes to the printer.
    static QByteArray lineBytes(const QString &line);
};

// The CUPS queue of a printer as the print dialog names it: an instance ("q1/draft")
// prints on its queue ("q1").
QByteArray CupsQueue(const QString &printer);

// The print system's reason for the last failed CUPS call of this thread on `queue`. A
// queue that does not exist (removed while the print dialog was open) is said so in the
// scheduler's words, where the job calls only give "No such file or directory".
QString CupsFailureReason(const QByteArray &queue);
// Why `queue` cannot take jobs when the scheduler does not know it; empty when it does.
QString CupsMissingQueueReason(const QByteArray &queue);

// A job's options by name and value, as CUPS takes them.
using TCupsOptions = QList<std::pair<QByteArray, QByteArray>>;

// The CUPS calls a job needs, replaceable in tests. Each answers true on success;
// lastError gives the print system's reason after a failure on the queue.
struct TCupsCalls
{
    // The job id, 0 on failure.
    std::function<int(const QByteArray &queue, const QByteArray &title, const TCupsOptions &options)> createJob;
    std::function<bool(const QByteArray &queue, int job, const QByteArray &format)> startDocument;
    std::function<bool(const QByteArray &data)> writeRequestData;
    std::function<bool(const QByteArray &queue)> finishDocument;
    std::function<void(const QByteArray &queue, int job)> cancelJob;
    std::function<QString(const QByteArray &queue)> lastError;

    // The calls of the installed libcups, on the default server.
    static TCupsCalls system();
};

// One job on a CUPS queue, the one way the program submits a print: made with its
// title and options and one document of `format`, written in pieces, then finished.
// The first call that fails throws EPrintJobError with the reason it gave; a job that
// is not finished is cancelled when the object goes, so half a document never prints.
class TCupsJob
{
public:
    // `printer` as the print dialog names it (see CupsQueue); `document` is what the
    // message calls the job ("The picture").
    TCupsJob(TCupsCalls calls, const QString &printer, QString document, const QByteArray &title,
             const TCupsOptions &options, const QByteArray &format);
    ~TCupsJob();
    TCupsJob(const TCupsJob &) = delete;
    TCupsJob &operator=(const TCupsJob &) = delete;

    void write(const QByteArray &data);
    void finish();
    // Throws EPrintJobError for this job with `reason`.
    [[noreturn]] void fail(const QString &reason) const;

private:
    [[noreturn]] void failWithLastError() const;

    TCupsCalls m_calls;
    QString m_printer;
    QString m_document;
    QByteArray m_queue;
    int m_job = 0;
    bool m_finished = false;
};

// Raw jobs to a CUPS queue: one job per call, a raw document with an empty name, one
// write per line. The first failing call stops with EPrintJobError; jobs already
// queued stay.
class TCupsJobSink : public TRawJobSink
{
public:
    explicit TCupsJobSink(QString printerName, TCupsCalls calls = TCupsCalls::system());
    void sendJob(const QStringList &lines) override;

private:
    QString m_printer;
    TCupsCalls m_calls;
};
