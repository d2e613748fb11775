#pragma once

#include "ServerError.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <array>
#include <vector>

namespace tw {

class TRemoteDatabase;
class TRemoteLevelChain;
struct TRemoteRows;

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

struct TDownloadResult
{
    int written = 0;   // remote rows written (inserted, changed or already equal)
    int skipped = 0;   // remote rows refused locally, each with everything below it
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

private:
    struct LocalTable
    {
        QString name;
        QHash<QString, QString> columns;  // lower-case name -> declared name
    };
    struct Level
    {
        LocalTable table;
        QSqlQuery remoteQuery;
        QString childParamSource;     // this level's column that feeds the next level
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

    QSqlDatabase m_local;
    TRemoteDatabase *m_remote = nullptr;
    const TRemoteLevelChain *m_chain = nullptr;
    std::vector<Level> m_levels;
    TDownloadResult m_result;
};

} // namespace tw
