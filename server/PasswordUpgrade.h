#pragma once

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace tw {

// The clear passwords of an old database file, from its upgrade until their hashes are
// written. Each hash is slow by design, some hundred users take the cores for many
// seconds, and no client may wait that long for the service: so the upgrade only moves
// the clear passwords into a table of their own, the server hashes them on a thread
// (TColorLibServer) and writes the hashes over them, and meanwhile a pending password
// is checked as it stands.
class TPasswordUpgrade
{
public:
    struct TEntry
    {
        qint64 userId = 0;
        QString password;
        QByteArray hash;
    };

    // Within the upgrade's transaction: the clear passwords of the old column Users.Pwd.
    static QList<TEntry> takeClear(const QSqlDatabase &db);
    static void keepPending(const QSqlDatabase &db, const QList<TEntry> &entries);

    static bool hasPending(const QSqlDatabase &db);
    static QList<TEntry> pending(const QSqlDatabase &db);
    // Hashes every entry, the cores sharing the work.
    static void hashAll(QList<TEntry> &entries);
    // Writes the hash of each entry whose password is still pending as it was hashed and
    // takes it out; the table goes when it is empty. The pages that held the clear
    // passwords are zeroed and the log is emptied into the file.
    static void store(const QSqlDatabase &db, const QList<TEntry> &entries);

    // Whether `password` is the user's pending one; nullopt when the user has none pending.
    static std::optional<bool> verifyPending(const QSqlDatabase &db, qint64 userId, const QString &password);
    // Within a restore's transaction, the restored file attached as `schema`: its pending
    // passwords take the place of the live ones (restored users keep theirs, and none of
    // the replaced ones is hashed over a restored user). The caller zeroes what is deleted.
    static void replaceFrom(const QSqlDatabase &db, const QString &schema);
    // A password set anew replaces the pending one.
    static void forget(const QSqlDatabase &db, qint64 userId);
};

} // namespace tw
