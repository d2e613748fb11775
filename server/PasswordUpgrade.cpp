/*
 * Moves clear-text passwords from Users to hashes through a holding table. takeClear reads clear
 * Pwd values when Users still has that column, and keepPending copies them into the table. hashAll
 * hashes them on several threads, and store writes each hash to Users.PwdHash, deleting its
 * pending row and dropping the table once it is empty. Until then verifyPending checks a login
 * against the clear value, forget removes one user's row, and replaceFrom copies the table from an
 * attached schema. Whether the table exists is the state every step tests first.
 */
#include "PasswordUpgrade.h"

#include "PasswordHash.h"
#include "ServerError.h"
#include "Sql.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tw {

namespace {

const QString kTable = QStringLiteral("PendingPasswords");

void createTable(const QSqlDatabase &db)
{
    // "main." puts the table in the main database even when another schema is attached, as in
    // replaceFrom.
    sql::exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS main.%1 (UserID INTEGER PRIMARY KEY, Pwd TEXT NOT NULL)").arg(kTable));
}

} // namespace

QList<TPasswordUpgrade::TEntry> TPasswordUpgrade::takeClear(const QSqlDatabase &db)
{
    QList<TEntry> result;
    const bool hasColumn =
        sql::scalar(db, QStringLiteral("SELECT count(*) FROM pragma_table_info('Users') WHERE name = 'Pwd' COLLATE NOCASE"))
            .toInt()
        > 0;
    if (!hasColumn)
        return result;
    QSqlQuery query = sql::exec(db, QStringLiteral("SELECT UserID, Pwd FROM Users WHERE Pwd IS NOT NULL AND Pwd <> ''"));
    while (query.next())
        result.append({query.value(0).toLongLong(), query.value(1).toString(), {}});
    return result;
}

void TPasswordUpgrade::keepPending(const QSqlDatabase &db, const QList<TEntry> &entries)
{
    if (entries.isEmpty())
        return;
    createTable(db);
    // INSERT OR REPLACE keeps one row per UserID: a second call for the same user overwrites the
    // earlier password.
    QSqlQuery insert = sql::prepare(db, QStringLiteral("INSERT OR REPLACE INTO %1 (UserID, Pwd) VALUES (?, ?)").arg(kTable));
    for (const TEntry &e : entries) {
        insert.bindValue(0, e.userId);
        insert.bindValue(1, e.password);
        sql::exec(insert);
    }
}

bool TPasswordUpgrade::hasPending(const QSqlDatabase &db)
{
    return sql::scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), {kTable})
               .toInt()
        > 0;
}

QList<TPasswordUpgrade::TEntry> TPasswordUpgrade::pending(const QSqlDatabase &db)
{
    QList<TEntry> result;
    if (!hasPending(db))
        return result;
    QSqlQuery query = sql::exec(db, QStringLiteral("SELECT UserID, Pwd FROM %1").arg(kTable));
    while (query.next())
        result.append({query.value(0).toLongLong(), query.value(1).toString(), {}});
    return result;
}

void TPasswordUpgrade::hashAll(QList<TEntry> &entries)
{
    // Detached once here, so the workers only write their own elements.
    TEntry *const items = entries.data();
    const qsizetype size = entries.size();
    std::atomic<qsizetype> next = 0;
    std::mutex failureLock;
    std::exception_ptr failure;
    const auto work = [&] {
        // Each thread claims the next index with an atomic post-increment, so every element is
        // hashed by exactly one thread.
        for (qsizetype i = next++; i < size; i = next++) {
            try {
                items[i].hash = TPasswordHash::make(items[i].password);
            } catch (...) {
                const std::lock_guard lock(failureLock);
                failure = std::current_exception();
                // Setting next to size stops every thread at its next claim. When several fail,
                // the failure stored last is the one rethrown.
                next = size;
            }
        }
    };
    // One thread per core but never more than entries: 3 entries on 8 cores give 3 threads, the
    // calling one included. With no entries, work() returns at once.
    const qsizetype count = std::min<qsizetype>(size, std::max(1, QThread::idealThreadCount()));
    std::vector<std::thread> workers;
    for (qsizetype t = 1; t < count; ++t)
        workers.emplace_back(work);
    work();
    for (std::thread &worker : workers)
        worker.join();
    // The failure is rethrown only after every thread is joined, since destroying a joinable
    // std::thread terminates the program.
    if (failure)
        std::rethrow_exception(failure);
}

void TPasswordUpgrade::store(const QSqlDatabase &db, const QList<TEntry> &entries)
{
    if (!hasPending(db))
        return; // the file was replaced meanwhile (restored)
    {
        const sql::TSecureDelete secureDelete(db);
        sql::TTransaction transaction(db);
        // Matching Pwd as well as UserID ties the delete to the exact password that was hashed.
        QSqlQuery take = sql::prepare(db, QStringLiteral("DELETE FROM %1 WHERE UserID = ? AND Pwd = ?").arg(kTable));
        QSqlQuery write = sql::prepare(db, QStringLiteral("UPDATE Users SET PwdHash = ? WHERE UserID = ?"));
        for (const TEntry &e : entries) {
            take.bindValue(0, e.userId);
            take.bindValue(1, e.password);
            sql::exec(take);
            // A password set since was not pending any more: it stays.
            if (take.numRowsAffected() <= 0)
                continue;
            write.bindValue(0, QString::fromLatin1(e.hash));
            write.bindValue(1, e.userId);
            sql::exec(write);
        }
        // Both statements are released before the DROP TABLE, which SQLite refuses while a
        // statement on the table is still active.
        take.finish();
        write.finish();
        if (sql::scalar(db, QStringLiteral("SELECT count(*) FROM %1").arg(kTable)).toInt() == 0)
            sql::exec(db, QStringLiteral("DROP TABLE %1").arg(kTable));
        transaction.commit();
    }
    // The checkpoint runs after the commit. TRUNCATE empties the WAL file, so pages with the
    // deleted clear passwords are not left there.
    sql::exec(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

std::optional<bool> TPasswordUpgrade::verifyPending(const QSqlDatabase &db, qint64 userId, const QString &password)
{
    if (!hasPending(db))
        return std::nullopt;
    QSqlQuery query = sql::exec(db, QStringLiteral("SELECT Pwd FROM %1 WHERE UserID = ?").arg(kTable), {userId});
    if (!query.next())
        return std::nullopt;
    const QByteArray stored = query.value(0).toString().toUtf8();
    const QByteArray given = password.toUtf8();
    // Every byte compared, so the time taken says nothing about where they differ.
    unsigned char diff = stored.size() == given.size() ? 0 : 1;
    for (qsizetype i = 0; i < std::min(stored.size(), given.size()); ++i)
        diff |= static_cast<unsigned char>(stored.at(i) ^ given.at(i));
    return diff == 0;
}

void TPasswordUpgrade::replaceFrom(const QSqlDatabase &db, const QString &schema)
{
    // Pending rows of the main file are discarded first, so afterwards the table holds only what
    // the restored schema had.
    if (hasPending(db)) {
        sql::exec(db, QStringLiteral("DELETE FROM main.%1").arg(kTable));
        sql::exec(db, QStringLiteral("DROP TABLE main.%1").arg(kTable));
    }
    // schema is pasted as a name: "restored" reads restored.sqlite_master.
    const bool restoredHas =
        sql::scalar(db, QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE type = 'table' AND name = ?").arg(schema),
                    {kTable})
            .toInt()
        > 0;
    if (!restoredHas)
        return;
    createTable(db);
    // arg(kTable, schema) fills %1 twice, giving main.PendingPasswords and the same table in
    // schema. Rows with a null Pwd are not copied.
    sql::exec(db, QStringLiteral("INSERT INTO main.%1 (UserID, Pwd) SELECT UserID, Pwd FROM %2.%1 WHERE Pwd IS NOT NULL")
                      .arg(kTable, schema));
}

void TPasswordUpgrade::forget(const QSqlDatabase &db, qint64 userId)
{
    if (!hasPending(db))
        return;
    {
        const sql::TSecureDelete secureDelete(db);
        sql::exec(db, QStringLiteral("DELETE FROM %1 WHERE UserID = ?").arg(kTable), {userId});
    }
    // As in store, the checkpoint runs after the delete and empties the WAL file.
    sql::exec(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

} // namespace tw
