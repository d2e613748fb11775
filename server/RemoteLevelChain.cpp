/*
 * Fills the five level texts of a download chain from ProductActions. Each text gets its level's
 * id list put into it, and levels below the first are checked for their parent parameter, so a bad
 * stored text fails before any row is read.
 */
#include "RemoteLevelChain.h"

#include "IdList.h"
#include "RemoteDatabase.h"

#include <QRegularExpression>

namespace tw {

namespace {

// For example, with name "CategoryID", "= :CategoryID" matches, but "x::CategoryID" (a cast) and
// ":CategoryIDs" do not. The name is escaped, so it is matched literally.
bool hasParameter(const QString &sql, const QString &name)
{
    // ":Name" not preceded by another ":" (a cast) and not continued by a letter.
    const QRegularExpression re(QStringLiteral("(?<![:\\w]):%1(?!\\w)")
                                    .arg(QRegularExpression::escape(name)));
    return re.match(sql).hasMatch();
}

} // namespace

void TRemoteLevelChain::SetupQueries(TRemoteDatabase &db, int productId, const QString &list1,
                                     const QString &list2, const QString &list3)
{
    // listArgument indexes this array, 0 to 2; a value of -1 means the level takes no list.
    const std::array<const QString *, 3> lists{&list1, &list2, &list3};
    for (int i = 0; i < kLevels; ++i) {
        const TDownloadLevel &level = m_levels.at(static_cast<size_t>(i));
        const QString stored = GetBrandingActionSQL(db, productId, level.action);
        // A text that holds only whitespace counts as missing.
        if (stored.trimmed().isEmpty())
            throw ERemoteDatabase(
                QStringLiteral("No update SQL is stored for product %1, action %2.")
                    .arg(productId)
                    .arg(level.action));
        QString sql = stored;
        if (level.listArgument >= 0) {
            const auto formatted =
                formatActionSql(stored, *lists.at(static_cast<size_t>(level.listArgument)));
            if (!formatted)
                throw ERemoteDatabase(
                    QStringLiteral("The update SQL of action %1 has no \"%s\" for its id list.")
                        .arg(level.action));
            sql = *formatted;
        }
        if (!level.detailParam.isEmpty() && !hasParameter(sql, level.detailParam))
            throw ERemoteDatabase(QStringLiteral("The update SQL of action %1 lacks the parameter :%2.")
                                      .arg(level.action)
                                      .arg(level.detailParam));
        // A level's text is stored only after its checks pass. A throw leaves the earlier levels
        // already filled.
        m_sql.at(static_cast<size_t>(i)) = sql;
    }
}

} // namespace tw
