#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace tw {

class TRemoteDatabase;

// One level of a download: the stored query that reads it remotely and the local
// table it is copied into.
struct TDownloadLevel
{
    int action;             // ProductActions number of the level's query
    int listArgument;       // which id list fills its "%s" (0, 1, 2), or -1
    QString detailParam;    // parameter filled from the parent row; empty at level 1
    QString localTable;
    QStringList keyFields;  // the local key the row is written by
};

// The five remote queries of a download, chained parent to child: each child
// query runs once per parent row with the parent's same-named column bound to its
// parameter.
class TRemoteLevelChain
{
public:
    static constexpr int kLevels = 5;

    virtual ~TRemoteLevelChain() = default;

    const std::array<TDownloadLevel, kLevels> &levels() const noexcept { return m_levels; }
    const QString &sql(int level) const { return m_sql.at(static_cast<size_t>(level)); }

    // Fetches the stored text of every level for `productId` and puts each level's id
    // list into it. The lists must already be valid (normalizedIdList). Throws
    // ERemoteDatabase when a text is missing, empty or lacks its list or parameter.
    void SetupQueries(TRemoteDatabase &db, int productId, const QString &list1,
                      const QString &list2, const QString &list3);

protected:
    explicit TRemoteLevelChain(std::array<TDownloadLevel, kLevels> levels)
        : m_levels(std::move(levels))
    {
    }

private:
    std::array<TDownloadLevel, kLevels> m_levels;
    std::array<QString, kLevels> m_sql;
};

} // namespace tw
