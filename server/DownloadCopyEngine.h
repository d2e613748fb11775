#pragma once

#include "RemoteDatabase.h"
#include "RemoteLevelChain.h"
#include "ServerError.h"

#include <QHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tw {


// A download that could not run against the local database as a whole (a missing
// table or key, a transaction that cannot start or commit). Single rows that fail
// are skipped instead.
class EDownloadCopy : public EServerError
{
public:
    explicit EDownloadCopy(QString message)
        : EServerError(TServerErrorKind::Failed, std::move(message))
    {
    }
};

// Everything a download read remotely: the rows of each level, by the value of
// the parent column that selected them (level 1 under a null value). Read first,
// so the local database is written only once the remote side has answered. The rows
// wait in a file of their own, not in memory: a download of a million colours would
// otherwise hold them all at once. Only where each parent's rows lie is kept here.
// The file is unlinked as soon as it is made, so nothing is left behind whatever ends
// the process.
class TDownloadRows
{
public:
    // The file goes in `folder` (the local database's, so the rows wait on the disk
    // they will be written to); the system's temporary folder when empty.
    explicit TDownloadRows(QString folder = QString());
    TDownloadRows(TDownloadRows &&) noexcept;
    TDownloadRows &operator=(TDownloadRows &&) noexcept;
    ~TDownloadRows();

    static QString keyOf(const QVariant &parentValue);
    bool contains(int level, const QString &key) const;
    // Throws EDownloadCopy when the file cannot be written.
    void add(int level, const QString &key, const TRemoteRows &rows);
    // The rows under `parentValue`, read back; none when nothing was read for it.
    std::optional<TRemoteRows> find(int level, const QVariant &parentValue) const;

private:
    QFile &file() const;

    QString m_folder;
    std::unique_ptr<QFile> m_file;
    std::array<QHash<QString, qint64>, TRemoteLevelChain::kLevels> m_offsets;
};

struct TDownloadResult
{
    int written = 0;   // remote rows written (inserted, changed or already equal)
    int skipped = 0;   // remote rows refused locally, each with everything below it
    // One line a user can read per skipped row: what it was and why the local
    // database refused it.
    QStringList skippedRows;
};

// Copies the rows of a remote level chain into the local database: every remote
// row is written by its key (insert or overwrite), then its children. All of it is
// one local transaction; each row with children gets a savepoint, so a row that
// the local database refuses is rolled back with its subtree while its siblings
// are copied. Unchanged rows are not rewritten, so running a download again leaves
// the file as it was.
class TDownloadCopyEngine
{
public:
    explicit TDownloadCopyEngine(QSqlDatabase local);

    // `chain` must have its queries set up. Remote failures abort the whole copy
    // (ERemoteDatabase) and leave the local database untouched.
    TDownloadResult Copy(TRemoteDatabase &remote, const TRemoteLevelChain &chain);

    // Called between the rows of a write; what it throws ends the write, and the
    // transaction is rolled back, so nothing of the download is written.
    void setStopCheck(std::function<void()> check) { m_checkStopped = std::move(check); }

    // Copy in its parts: the local tables checked (EDownloadCopy), the remote rows
    // read (touching no local database, so any thread may do it), then written.
    void CheckLocalTables(const TRemoteLevelChain &chain);
    static TDownloadRows Fetch(TRemoteDatabase &remote, const TRemoteLevelChain &chain,
                               const QString &stagingFolder = QString());
    TDownloadResult Write(const TRemoteLevelChain &chain, const TDownloadRows &rows);

private:
    struct LocalTable
    {
        QString name;
        QHash<QString, QString> columns;  // lower-case name -> declared name
    };
    struct Level
    {
        LocalTable table;
        bool prepared = false;
        QSqlQuery upsert;
        std::vector<int> remoteColumns;   // remote index of each bound local column
        std::vector<int> keyColumns;      // remote index of each key column
        int childParamIndex = -1;
    };

    void CopyLevel(int level, const QVariant &parentValue);
    QVariantList GetKeyValues(const Level &level, const QVariantList &row) const;
    void CopyFields(Level &level, const QVariantList &row);
    LocalTable OpenLocalTable(const QString &tableName);

    void prepareLevel(int level, const TRemoteRows &rows);
    QString skippedText(const QString &table, const TRemoteRows &rows, const QVariantList &row, const Level &level,
                        bool withChildren, const QString &reason) const;

    QSqlDatabase m_local;
    const TDownloadRows *m_rows = nullptr;
    const TRemoteLevelChain *m_chain = nullptr;
    std::vector<Level> m_levels;
    TDownloadResult m_result;
    std::function<void()> m_checkStopped;
};

} // namespace tw
