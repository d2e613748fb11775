#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The peer of the benchmarks that read the local colour database: the sqlite3
// command-line tool running one statement on the file, its start included.
namespace tw::bench {

inline QString sqlite3Tool(const QString &db, const QString &statement)
{
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), QStringLiteral("-readonly"), db, statement});
    tool.waitForFinished(-1);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace tw::bench
