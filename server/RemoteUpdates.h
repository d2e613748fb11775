#pragma once

#include "DownloadCopyEngine.h"
#include "LinkvaultSettings.h"
#include "RemoteDatabase.h"
#include "RemoteLevelChain.h"
#include "ServerError.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

namespace tw {

// A client's argument that the server refuses before touching anything.
class EInvalidIdList : public EServerError
{
public:
    explicit EInvalidIdList(QString message)
        : EServerError(TServerErrorKind::InvalidArgs, std::move(message))
    {
    }
};

// One colour-chart or harmony download in its two parts: fetch() reads every
// remote row on a connection of its own (touching no local database, so any
// thread may run it) and keeps them in a file in `stagingFolder`, write() copies
// them into the local database. cancel(), from any thread, ends a running fetch or
// write, and nothing is written.
class TRemoteDownload
{
public:
    TRemoteDownload(TLinkvaultSettings settings, std::unique_ptr<TRemoteLevelChain> chain, int productId,
                    QStringList lists, QString stagingFolder);

    // Throws ERemoteDatabase.
    void fetch();
    // Throws EDownloadCopy, or ERemoteDatabase once cancelled; a remote row the local
    // database refuses is skipped.
    TDownloadResult write(QSqlDatabase local);
    void cancel();

private:
    TLinkvaultSettings m_settings;
    std::shared_ptr<TRemoteWatchdog> m_watchdog;
    std::unique_ptr<TRemoteLevelChain> m_chain;
    int m_productId;
    QStringList m_lists;
    QString m_stagingFolder;
    TDownloadRows m_rows;
};

// What a session offers on the maker's remote update database: its connection
// settings, the stored update SQL, and the colour-chart and harmony downloads into
// the local database. Each call connects afresh and closes its connection when it
// ends: a connection kept between calls fails its next use after the server
// dropped it, and one whose path died would hang that use.
class TRemoteUpdates
{
public:
    explicit TRemoteUpdates(TLinkvaultSettings settings);

    const TLinkvaultSettings &settings() const noexcept { return m_settings; }

    QMap<QString, QString> GetVexoConnectionString() const;
    // Empty when no text is stored; ERemoteDatabase when the database cannot answer.
    QString GetBrandingAction(int productId, int action);
    // The texts of several actions in list order, read on one connection in one
    // snapshot; `watchdog` (when given) can end the read from another thread.
    QStringList GetBrandingActions(int productId, const QList<int> &actions,
                                   std::shared_ptr<TRemoteWatchdog> watchdog = {});

    // Throw EInvalidIdList (nothing read or written), ERemoteDatabase or EDownloadCopy.
    // `beforeCopy` runs once the lists are accepted, before anything is read.
    TDownloadResult DownloadColorCharts(QSqlDatabase local, int productId, const QString &categoriesStr,
                                        const QString &companiesStr, const QString &productsStr,
                                        const std::function<void()> &beforeCopy = {});
    TDownloadResult DownloadHarmonies(QSqlDatabase local, int productId, const QString &categoriesStr,
                                      const QString &companiesStr, const QString &harmoniesStr,
                                      const std::function<void()> &beforeCopy = {});

    // The downloads in parts, their lists and `local`'s tables checked at once
    // (EInvalidIdList, EDownloadCopy).
    std::unique_ptr<TRemoteDownload> colorChartsDownload(QSqlDatabase local, int productId,
                                                         const QString &categoriesStr, const QString &companiesStr,
                                                         const QString &productsStr) const;
    std::unique_ptr<TRemoteDownload> harmoniesDownload(QSqlDatabase local, int productId,
                                                       const QString &categoriesStr, const QString &companiesStr,
                                                       const QString &harmoniesStr) const;

private:
    TLinkvaultSettings m_settings;
};

} // namespace tw
