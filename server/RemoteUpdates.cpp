/*
 * Turns a client's id lists into a download. checkedList validates and normalises each list,
 * makeDownload checks the local tables and builds a TRemoteDownload, and runDownload calls fetch
 * then write. A TRemoteDownload shares one watchdog between its remote read and its local write,
 * so cancel() can end either. fetch stages every row under one snapshot and is retried once after
 * a lost session; write copies the staged rows and reports any failure after a cancel as the
 * cancel. TRemoteUpdates' branding reads open a new TRemoteDatabase for each attempt.
 */
#include "RemoteUpdates.h"

#include "IdList.h"
#include "LocalDatabase.h"
#include "dmSrcHarmoniesUpdate.h"
#include "dmSrcUpdate.h"

#include <QFileInfo>

namespace tw {

namespace {

QString checkedList(const QString &list, const QString &name)
{
    // The size check runs first, and its message is thrown as it stands; only then is the list
    // parsed. Each id is bounded by 2147483647, the largest int.
    if (const auto refusal = idListSizeRefusal(list, name))
        throw EInvalidIdList(*refusal);
    const auto normalized = normalizedIdList(list);
    if (!normalized)
        throw EInvalidIdList(
            QStringLiteral("%1 must be decimal ids separated by commas, each at most 2147483647.").arg(name));
    return *normalized;
}

std::unique_ptr<TRemoteDownload> makeDownload(const TLinkvaultSettings &settings, std::unique_ptr<TRemoteLevelChain> chain,
                                              QSqlDatabase local, int productId, QStringList lists)
{
    // The rows wait beside the database they go to.
    const QString folder = QFileInfo(local.databaseName()).absolutePath();
    // A temporary engine checks the local tables before anything remote is read, so a missing
    // local table fails the call early.
    TDownloadCopyEngine(std::move(local)).CheckLocalTables(*chain);
    return std::make_unique<TRemoteDownload>(settings, std::move(chain), productId, std::move(lists), folder);
}

TDownloadResult runDownload(TRemoteDownload &download, QSqlDatabase local, const std::function<void()> &beforeCopy)
{
    // beforeCopy runs before fetch(), after the lists and local tables were accepted.
    if (beforeCopy)
        beforeCopy();
    download.fetch();
    return download.write(std::move(local));
}

} // namespace

TRemoteDownload::TRemoteDownload(TLinkvaultSettings settings, std::unique_ptr<TRemoteLevelChain> chain, int productId,
                                 QStringList lists, QString stagingFolder)
    : m_settings(std::move(settings))
    , m_watchdog(std::make_shared<TRemoteWatchdog>(std::chrono::seconds(m_settings.readTimeoutSeconds)))
    , m_chain(std::move(chain))
    , m_productId(productId)
    , m_lists(std::move(lists))
    , m_stagingFolder(std::move(stagingFolder))
    , m_rows(m_stagingFolder)
{
}

void TRemoteDownload::fetch()
{
    readRetryingLostSession([this] {
        // Each attempt builds a new TRemoteDatabase, so a retry after a lost session connects
        // afresh. Both attempts share m_watchdog, so a cancel also stops the retry.
        TRemoteDatabase remote(m_settings, m_watchdog);
        // One snapshot for the stored texts and the rows they read.
        TRemoteReadTransaction transaction(remote);
        m_chain->SetupQueries(remote, m_productId, m_lists.at(0), m_lists.at(1), m_lists.at(2));
        // m_rows is replaced only once the whole fetch has returned.
        m_rows = TDownloadCopyEngine::Fetch(remote, *m_chain, m_stagingFolder);
        transaction.commit();
    });
}

TDownloadResult TRemoteDownload::write(QSqlDatabase local)
{
    const auto checkCancelled = [this] {
        if (m_watchdog->aborted())
            throw ERemoteDatabase(QStringLiteral("The download was cancelled."));
    };
    // A download cancelled before write() starts touches no local table.
    checkCancelled();
    // A cancel also ends a wait for another writer of the local database.
    const TStoppableBusyWait busyWait(local, [this] { return m_watchdog->aborted(); });
    TDownloadCopyEngine engine(std::move(local));
    engine.setStopCheck(checkCancelled);
    TDownloadResult result;
    try {
        result = engine.Write(*m_chain, m_rows);
    } catch (...) {
        // Whatever the cancel ended is told as the cancel.
        checkCancelled();
        throw;
    }
    // After a successful write, the staged rows are replaced by an empty set in the same folder.
    m_rows = TDownloadRows(m_stagingFolder);
    return result;
}

void TRemoteDownload::cancel()
{
    // Aborting the shared watchdog reaches both the remote connection used by fetch() and the stop
    // check of write().
    m_watchdog->abort();
}

TRemoteUpdates::TRemoteUpdates(TLinkvaultSettings settings)
    : m_settings(std::move(settings))
{
}

QMap<QString, QString> TRemoteUpdates::GetVexoConnectionString() const
{
    return m_settings.fields();
}

QString TRemoteUpdates::GetBrandingAction(int productId, int action)
{
    // No watchdog is passed, so each attempt gets its own watchdog with the read time-out.
    return readRetryingLostSession([&] {
        TRemoteDatabase remote(m_settings);
        return GetBrandingActionSQL(remote, productId, action);
    });
}

QStringList TRemoteUpdates::GetBrandingActions(int productId, const QList<int> &actions,
                                              std::shared_ptr<TRemoteWatchdog> watchdog)
{
    return readRetryingLostSession([&] {
        TRemoteDatabase remote(m_settings, watchdog);
        TRemoteReadTransaction transaction(remote);
        QStringList texts;
        // Each GetBrandingActionSQL joins this transaction. An action with no stored text adds an
        // empty string, so positions still match the request; for example, actions [3, 7] with 7
        // missing give [text of 3, ""].
        for (const int action : actions)
            texts << GetBrandingActionSQL(remote, productId, action);
        transaction.commit();
        return texts;
    });
}

std::unique_ptr<TRemoteDownload> TRemoteUpdates::colorChartsDownload(QSqlDatabase local, int productId,
                                                                     const QString &categoriesStr,
                                                                     const QString &companiesStr,
                                                                     const QString &productsStr) const
{
    // The elements of a braced list are evaluated left to right, so with several bad lists the
    // first bad one (CategoriesStr) is reported. All three lists are checked before any engine or
    // connection is made.
    QStringList lists{checkedList(categoriesStr, QStringLiteral("CategoriesStr")),
                      checkedList(companiesStr, QStringLiteral("CompaniesStr")),
                      checkedList(productsStr, QStringLiteral("ProductsStr"))};
    return makeDownload(m_settings, std::make_unique<TdmSrcUpdate>(), std::move(local), productId, std::move(lists));
}

std::unique_ptr<TRemoteDownload> TRemoteUpdates::harmoniesDownload(QSqlDatabase local, int productId,
                                                                   const QString &categoriesStr,
                                                                   const QString &companiesStr,
                                                                   const QString &harmoniesStr) const
{
    QStringList lists{checkedList(categoriesStr, QStringLiteral("CategoriesStr")),
                      checkedList(companiesStr, QStringLiteral("CompaniesStr")),
                      checkedList(harmoniesStr, QStringLiteral("HarmoniesStr"))};
    return makeDownload(m_settings, std::make_unique<TdmSrcHarmoniesUpdate>(), std::move(local), productId,
                        std::move(lists));
}

TDownloadResult TRemoteUpdates::DownloadColorCharts(QSqlDatabase local, int productId, const QString &categoriesStr,
                                                    const QString &companiesStr, const QString &productsStr,
                                                    const std::function<void()> &beforeCopy)
{
    // The same connection handle first builds the download (table check), then goes to runDownload
    // for the write.
    const auto download = colorChartsDownload(local, productId, categoriesStr, companiesStr, productsStr);
    return runDownload(*download, std::move(local), beforeCopy);
}

TDownloadResult TRemoteUpdates::DownloadHarmonies(QSqlDatabase local, int productId, const QString &categoriesStr,
                                                  const QString &companiesStr, const QString &harmoniesStr,
                                                  const std::function<void()> &beforeCopy)
{
    const auto download = harmoniesDownload(local, productId, categoriesStr, companiesStr, harmoniesStr);
    return runDownload(*download, std::move(local), beforeCopy);
}

} // namespace tw
