/*
 * Exports the factory object on the D-Bus session bus. Connect asks the server for a session,
 * wraps it in a session object registered at a fresh numbered path and watches the caller's bus
 * name; endSession undoes this when the client disconnects, and clientVanished disconnects every
 * session of a name that left the bus. Count changes from the server are rebroadcast as a
 * PropertiesChanged signal. After exitWhenIdle, the idle timer runs only while the count is zero
 * and quits the application when it fires.
 */
#include "ColorLibService.h"

#include "ColorLibServer.h"
#include "DBusNames.h"
#include "QORUniversalColorLib.h"
#include "QORUniversalColorLibImpl.h"
#include "ServerError.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QThreadPool>

namespace tw {

TColorLibService::TColorLibService(TColorLibServer &server, QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_bus(std::move(bus))
{
    // An empty service name watches no one at first; Connect adds each caller's name.
    m_watcher = new QDBusServiceWatcher(QString(), m_bus, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, &TColorLibService::clientVanished);
    connect(&m_server, &TColorLibServer::activeConnectionsChanged, this, &TColorLibService::announceCount);
    m_idle.setSingleShot(true);
    // Single-shot, so the quit comes once, at the end of a full idle interval.
    connect(&m_idle, &QTimer::timeout, qApp, &QCoreApplication::quit);
}

TColorLibService::~TColorLibService()
{
    // Sessions still open are deleted directly.
    for (TQORUniversalColorLibImpl *session : std::as_const(m_sessions))
        delete session;
    // Remote calls still running mostly end within their connection's time-outs;
    // the process does not wait longer than that for one whose peer never answers.
    remoteCallPool()->waitForDone(30000);
}

bool TColorLibService::start(QString *error)
{
    // Bus, object, then name: the first step that fails stops with its reason.
    if (!m_bus.isConnected()) {
        *error = QStringLiteral("No D-Bus session bus: %1").arg(m_bus.lastError().message());
        return false;
    }
    if (!m_bus.registerObject(dbus::factoryPath, this,
                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)) {
        *error = QStringLiteral("Cannot register %1 on the bus.").arg(dbus::factoryPath);
        return false;
    }
    if (!m_bus.registerService(dbus::serviceName)) {
        *error = QStringLiteral("The bus name %1 is taken: %2").arg(dbus::serviceName, m_bus.lastError().message());
        return false;
    }
    return true;
}

void TColorLibService::exitWhenIdle(int ms)
{
    m_exitWhenIdle = true;
    m_idle.setInterval(ms);
    updateIdleTimer();
}

int TColorLibService::activeConnections() const
{
    return m_server.activeConnections();
}

QDBusObjectPath TColorLibService::Connect()
{
    // Called other than over D-Bus, the owner stays empty.
    const QString owner = calledFromDBus() ? message().service() : QString();
    try {
        auto session = m_server.connect();
        // m_nextSession only grows, so the first two sessions get the prefix plus "1" and "2" and
        // no path is reused in the process.
        const QString path = dbus::sessionPathPrefix + QString::number(m_nextSession++);
        auto *impl = new TQORUniversalColorLibImpl(std::move(session), owner, this);
        if (!m_bus.registerObject(path, impl, QDBusConnection::ExportAllSlots)) {
            // Deleting the object releases the session it was given.
            delete impl;
            throw EServerError(TServerErrorKind::Failed, QStringLiteral("Cannot register the session object."));
        }
        m_sessions.insert(path, impl);
        connect(impl, &TQORUniversalColorLibImpl::disconnectRequested, this, [this, impl] { endSession(impl); });
        m_watcher->addWatchedService(owner);
        // A client that left between its call and now would never be noticed.
        if (!owner.isEmpty() && !m_bus.interface()->isServiceRegistered(owner))
            QMetaObject::invokeMethod(this, [this, owner] { clientVanished(owner); }, Qt::QueuedConnection);
        updateIdleTimer();
        return QDBusObjectPath(path);
    } catch (const EServerError &e) {
        // Errors go back as D-Bus error replies; once such a reply is sent, the empty path
        // returned below is not sent.
        sendErrorReply(dbus::errorPrefix + QStringLiteral("Failed"), e.message());
    } catch (const std::exception &e) {
        sendErrorReply(dbus::errorPrefix + QStringLiteral("Exception"), QString::fromUtf8(e.what()));
    }
    return {};
}

void TColorLibService::endSession(TQORUniversalColorLibImpl *session)
{
    // key() answers an empty path for an unknown object, so a second Disconnect, or a vanish after
    // one, does nothing.
    const QString path = m_sessions.key(session);
    if (path.isEmpty())
        return;
    m_sessions.remove(path);
    m_bus.unregisterObject(path);
    const QString owner = session->owner();
    // The reply to Disconnect is still on its way: delete after it.
    session->deleteLater();
    // The watch on the owner is dropped only when that owner has no other session left.
    bool ownerHasMore = false;
    for (const TQORUniversalColorLibImpl *s : std::as_const(m_sessions))
        ownerHasMore = ownerHasMore || s->owner() == owner;
    if (!ownerHasMore)
        m_watcher->removeWatchedService(owner);
    // Queued, so the idle check runs after this call has returned.
    QMetaObject::invokeMethod(this, &TColorLibService::updateIdleTimer, Qt::QueuedConnection);
}

void TColorLibService::clientVanished(const QString &name)
{
    // A copy, since each Disconnect ends up in endSession, which removes entries from m_sessions
    // during the loop.
    const QList<TQORUniversalColorLibImpl *> sessions = m_sessions.values();
    for (TQORUniversalColorLibImpl *session : sessions)
        if (session->owner() == name) {
            // The count drops now, not when the deferred delete runs.
            session->Disconnect();
        }
}

void TColorLibService::announceCount(int count)
{
    // The standard Properties signal: the interface, the changed values, and an empty list of
    // invalidated names.
    QDBusMessage signal = QDBusMessage::createSignal(dbus::factoryPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << dbus::factoryInterface << QVariantMap{{QStringLiteral("ActiveConnections"), count}} << QStringList();
    m_bus.send(signal);
}

void TColorLibService::updateIdleTimer()
{
    if (!m_exitWhenIdle)
        return;
    if (m_server.activeConnections() == 0) {
        // Started only when not already running, so repeated checks at zero do not push the exit
        // back.
        if (!m_idle.isActive())
            m_idle.start();
    } else {
        // Any open session cancels a pending exit.
        m_idle.stop();
    }
}

} // namespace tw
