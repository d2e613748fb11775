#pragma once

#include "DownloadCopyEngine.h"
#include "Exception.h"
#include "LinkvaultSettings.h"
#include "RemoteDatabase.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>

namespace tw {

// A client's argument that the server refuses before touching anything.
class EInvalidIdList : public Exception
{
public:
    using Exception::Exception;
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
    TDownloadResult DownloadColorCharts(QSqlDatabase local, int productId, const QString &categoriesStr,
                                        const QString &companiesStr, const QString &productsStr);
    TDownloadResult DownloadHarmonies(QSqlDatabase local, int productId, const QString &categoriesStr,
                                      const QString &companiesStr, const QString &harmoniesStr);

private:
    TRemoteDatabase m_remote;
};

} // namespace tw
