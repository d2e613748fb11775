#include "RemoteUpdates.h"

#include "IdList.h"
#include "RemoteLevelChain.h"
#include "dmSrcHarmoniesUpdate.h"
#include "dmSrcUpdate.h"

namespace tw {

namespace {

struct Lists
{
    QString first, second, third;
};

QString checkedList(const QString &list, const QString &name)
{
    const auto normalized = normalizedIdList(list);
    if (!normalized)
        throw EInvalidIdList(
            QStringLiteral("%1 must be decimal ids separated by commas, each at most 2147483647.").arg(name));
    return *normalized;
}

TDownloadResult download(TRemoteDatabase &remote, TRemoteLevelChain &chain, QSqlDatabase local,
                         int productId, const Lists &lists, const std::function<void()> &beforeCopy)
{
    if (beforeCopy)
        beforeCopy();
    // One snapshot for the stored texts and the rows they read.
    TRemoteReadTransaction transaction(remote);
    chain.SetupQueries(remote, productId, lists.first, lists.second, lists.third);
    TDownloadCopyEngine engine(std::move(local));
    const TDownloadResult result = engine.Copy(remote, chain);
    transaction.commit();
    return result;
}

} // namespace

TRemoteUpdates::TRemoteUpdates(TLinkvaultSettings settings)
    : m_remote(std::move(settings))
{
}

QMap<QString, QString> TRemoteUpdates::GetVexoConnectionString() const
{
    return m_remote.settings().fields();
}

QString TRemoteUpdates::GetBrandingAction(int productId, int action)
{
    return GetBrandingActionSQL(m_remote, productId, action);
}

TDownloadResult TRemoteUpdates::DownloadColorCharts(QSqlDatabase local, int productId,
                                                    const QString &categoriesStr,
                                                    const QString &companiesStr,
                                                    const QString &productsStr,
                                                    const std::function<void()> &beforeCopy)
{
    const Lists lists{checkedList(categoriesStr, QStringLiteral("CategoriesStr")),
                      checkedList(companiesStr, QStringLiteral("CompaniesStr")),
                      checkedList(productsStr, QStringLiteral("ProductsStr"))};
    TdmSrcUpdate chain;
    return download(m_remote, chain, std::move(local), productId, lists, beforeCopy);
}

TDownloadResult TRemoteUpdates::DownloadHarmonies(QSqlDatabase local, int productId,
                                                  const QString &categoriesStr,
                                                  const QString &companiesStr,
                                                  const QString &harmoniesStr,
                                                  const std::function<void()> &beforeCopy)
{
    const Lists lists{checkedList(categoriesStr, QStringLiteral("CategoriesStr")),
                      checkedList(companiesStr, QStringLiteral("CompaniesStr")),
                      checkedList(harmoniesStr, QStringLiteral("HarmoniesStr"))};
    TdmSrcHarmoniesUpdate chain;
    return download(m_remote, chain, std::move(local), productId, lists, beforeCopy);
}

} // namespace tw
