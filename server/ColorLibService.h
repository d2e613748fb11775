#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QHash>
#include <QObject>
#include <QTimer>

class QDBusServiceWatcher;

namespace tw {

class TColorLibServer;
class TQORUniversalColorLibImpl;

// The service object on the bus: hands each caller of Connect a session object of
// its own, ends sessions whose client left the bus, announces the connection count
// and, when started by the bus, ends the process a grace period after the last
// session ended.
class TColorLibService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.tintwise.QORUnivColorLib.Factory")
    Q_PROPERTY(int ActiveConnections READ activeConnections)

public:
    TColorLibService(TColorLibServer &server, QDBusConnection bus, QObject *parent = nullptr);
    ~TColorLibService() override;

    // Registers the object and takes the bus name; false (with the reason) when either fails.
    bool start(QString *error);
    // Quit the application once no session has been open for `ms` milliseconds.
    void exitWhenIdle(int ms);

    int activeConnections() const;

public slots:
    QDBusObjectPath Connect();

private:
    void endSession(TQORUniversalColorLibImpl *session);
    void clientVanished(const QString &name);
    void announceCount(int count);
    void updateIdleTimer();

    TColorLibServer &m_server;
    QDBusConnection m_bus;
    QHash<QString, TQORUniversalColorLibImpl *> m_sessions; // by object path
    QDBusServiceWatcher *m_watcher = nullptr;
    QTimer m_idle;
    bool m_exitWhenIdle = false;
    quint64 m_nextSession = 1;
};

} // namespace tw
