#pragma once

#include "DownloadCopyEngine.h"
#include "LinkvaultSettings.h"
#include "RemoteDatabase.h"
#include "ServerError.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>

#include <functional>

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

// What a session offers on the maker's remote update database: its connection
// settings, the stored update SQL, and the colour-chart and harmony downloads into
// the local database. One per session, with its one remote connection.
class TRemoteUpdates
{
public:
    explicit TRemoteUpdates(TLinkvaultSettings settings);

    TRemoteDatabase &remote() noexcept { return m_remote; }

    QMap<QString, QString> GetVexoConnectionString() const;
    // Empty when no text is stored; ERemoteDatabase when the database cannot answer.
    QString GetBrandingAction(int productId, int action);

    // Throw EInvalidIdList (nothing read or written), ERemoteDatabase or EDownloadCopy.
    // `beforeCopy` runs once the lists are accepted, before anything is read.
    TDownloadResult DownloadColorCharts(QSqlDatabase local, int productId, const QString &categoriesStr,
                                        const QString &companiesStr, const QString &productsStr,
                                        const std::function<void()> &beforeCopy = {});
    TDownloadResult DownloadHarmonies(QSqlDatabase local, int productId, const QString &categoriesStr,
                                      const QString &companiesStr, const QString &harmoniesStr,
                                      const std::function<void()> &beforeCopy = {});

private:
    TRemoteDatabase m_remote;
};

} // namespace tw
