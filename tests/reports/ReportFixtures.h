#pragma once

#include "RawJobSink.h"
#include "SchemeReportContent.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tw::test {

// A valid code of a mid blue, and one of a warm red.
QString blueCode();
QString redCode();

// A report of `rows` rows "Area n" with the two codes in turn, both pictures, the
// title "House.qor" and four default swatches.
TSchemeReportContent sampleReport(int rows);

// Jobs written to files job-1.ps, job-2.ps, ... in a folder.
class TFileJobSink : public TRawJobSink
{
public:
    explicit TFileJobSink(QString folder);
    // Lists each job's file in `files`, a list the caller owns, so that the jobs can
    // be read after the program has freed the sink.
    TFileJobSink(QString folder, QStringList &files);
    void sendJob(const QStringList &lines) override;
    const QStringList &files() const noexcept { return *m_files; }

private:
    QString m_folder;
    QStringList m_ownFiles;
    QStringList *m_files = &m_ownFiles;
};

struct TProgramRun
{
    bool ok = false;
    QByteArray output; // standard output and error together
};
// Runs a program with an argument vector; ok when it ended normally with 0.
TProgramRun runProgram(const QString &program, const QStringList &arguments);

} // namespace tw::test
