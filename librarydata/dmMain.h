#pragma once

#include "ClientDataSet.h"
#include "ColorLibConnection.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace tw {
class TUpdateConnection;
}

// dbMain could not be opened with the settings the service gave: the remote server
// is unreachable or refused the login. The message is the one to show (message
// 1095, the reason and where the settings are) and never holds the password.
class EDbMainOpen : public Exception
{
public:
    using Exception::Exception;
};

// The main program's data module: the connection to the colour-library service, the
// connection to the maker's remote update database and the material libraries
// (industries with their material pictures), cached in "Industries.cds".
class TdmMain : public QObject
{
    Q_OBJECT

public:
    // `dataPath` is the folder of the cache, with a trailing separator.
    explicit TdmMain(QString dataPath, QObject *owner = nullptr,
                     QDBusConnection bus = QDBusConnection::sessionBus());
    ~TdmMain() override;

    tw::TColorLibConnection connUCL;
    tw::TClientDataSet cdsIndustries;
    tw::TClientDataSet cdsBitmaps;
    const QString FDataPath;
    // Fired by OpenIndustries when there is no cache to open.
    std::function<void(TdmMain &)> OnIndustriesMissing;
    // While cdsIndustries is filled from the remote database: how many of its
    // industries are read, of how many.
    std::function<void(int done, int total)> OnIndustriesProgress;

    // What opening the update connection says when there are no usable settings:
    // message 1095, then where the settings go.
    static QString SettingsMissingText();
    // What the program says when the remote update database could not be opened:
    // message 1095, then the reason (without the password) and where the settings go.
    static QString ConnectFailedText(const QString &reason);
    // The colour-library service's settings file, where the [Linkvault] group lives.
    static QString ServiceSettingsFile();

    // The session on the maker's remote update database (UpdateConnection.h), for a
    // wizard or for a reading of the material libraries: opened afresh each time with
    // the settings asked of the service then, so a session the server dropped meanwhile
    // is never reused, and closed when that work ends. Opening throws as
    // TUpdateConnection does.
    void openUpdateConnection();
    void closeUpdateConnection();
    // Nothing while no wizard has it open.
    tw::TUpdateConnection *updateConnection() const noexcept { return m_updateConnection.get(); }

    void OpenIndustries();
    void SetIndustriesCacheFile();
    bool NeedsCleanup();
    void CleanupUtilityDatabase();

    static const QString cacheFileName;
    static const QString qryIndustriesSQL;
    static const QString qryBitmapsSQL;

private:
    void DataModuleDestroy();
    // The remote database's settings as the service gives them, awaited through
    // `connection`. Throws Exception (message 1095 and the service's reason) when the
    // service does not give them.
    QMap<QString, QString> remoteSettings(tw::TUpdateConnection &connection);

    std::unique_ptr<tw::TUpdateConnection> m_updateConnection;
};

// The program's one data module while it exists; set and cleared by TdmMain itself.
extern TdmMain *dmMain;
