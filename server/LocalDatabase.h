#pragma once

#include <QSqlDatabase>
#include <QString>

#include <chrono>
#include <functional>

struct sqlite3;

namespace tw {

// One connection to the local colour database file. The first connection creates
// the file (mode 0600, with its folder) and every open brings the schema up to date.
// WAL journal so readers of other sessions never block a writer; busy timeout so
// writers wait for each other instead of failing.
class TLocalDatabase
{
public:
    explicit TLocalDatabase(QString path);
    ~TLocalDatabase();
    TLocalDatabase(const TLocalDatabase &) = delete;
    TLocalDatabase &operator=(const TLocalDatabase &) = delete;

    const QSqlDatabase &db() const { return m_db; }
    QSqlDatabase &db() { return m_db; }
    // A second connection for reads that stay open between calls (paged cursors).
    // Their snapshot must not sit on the writing connection: a write there after
    // another session committed could never start.
    const QSqlDatabase &reader();
    const QString &path() const { return m_path; }
    // The driver's own handle, for SQLite's backup API.
    sqlite3 *handle() const;

    static constexpr int busyTimeoutMs = 5000;
    // The reader's page cache, grown as pages are read.
    static constexpr int readerCacheKiB = 32 * 1024;

private:
    QString m_path;
    QString m_connectionName;
    QSqlDatabase m_db;
    QSqlDatabase m_reader;
};

// Opens `path` the way every connection of the server does (used for backup and
// restore files too): busy timeout, no trust in schema-defined functions.
QSqlDatabase openSqlite(const QString &connectionName, const QString &path, bool readOnly = false);

// While alive, a statement on `db` (opened by openSqlite) that finds the database
// locked by another writer waits for it as the busy timeout lets it, but gives up as
// soon as `stop` answers true; then the busy timeout again.
class TStoppableBusyWait
{
public:
    TStoppableBusyWait(const QSqlDatabase &db, std::function<bool()> stop);
    ~TStoppableBusyWait();
    TStoppableBusyWait(const TStoppableBusyWait &) = delete;
    TStoppableBusyWait &operator=(const TStoppableBusyWait &) = delete;

private:
    static int busy(void *self, int count);

    sqlite3 *m_handle;
    std::function<bool()> m_stop;
    std::chrono::steady_clock::time_point m_since;
};

} // namespace tw
