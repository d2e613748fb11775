#pragma once

#include "Exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The PostScript report could not reach the printer; the message names it and says why.
class EPostscriptPrintError : public Exception
{
public:
    using Exception::Exception;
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

// The print system's reason for the last failed CUPS call of this thread on `queue`. A
// queue that does not exist (removed while the print dialog was open) is said so in the
// scheduler's words, where the job calls only give "No such file or directory".
QString CupsFailureReason(const QByteArray &queue);
// Why `queue` cannot take jobs when the scheduler does not know it; empty when it does.
QString CupsMissingQueueReason(const QByteArray &queue);

// The four CUPS calls a raw job needs, replaceable in tests. Each answers true on
// success; lastError gives the print system's reason after a failure.
struct TCupsCalls
{
    std::function<int(const QByteArray &printer)> createJob; // the job id, 0 on failure
    std::function<bool(const QByteArray &printer, int job)> startDocument;
    std::function<bool(const QByteArray &data)> writeRequestData;
    std::function<bool(const QByteArray &printer)> finishDocument;
    std::function<QString()> lastError;

    // The calls of the installed libcups, on the default server.
    static TCupsCalls system();
};

// Raw jobs to a CUPS queue: one job per call, a raw document, one write per line.
// The first failing call stops with EPostscriptPrintError; jobs already queued stay.
class TCupsJobSink : public TRawJobSink
{
public:
    explicit TCupsJobSink(QString printerName, TCupsCalls calls = TCupsCalls::system());
    void sendJob(const QStringList &lines) override;

private:
    [[noreturn]] void fail() const;

    QString m_printer;
    TCupsCalls m_calls;
};
