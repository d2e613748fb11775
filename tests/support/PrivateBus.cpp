/*
 * Runs a private dbus-daemon whose configuration decides which service it can activate, and hands
 * out named client connections to it. The destructor ends, in order, the activated service, the
 * clients and then the daemon.
 */
#include "PrivateBus.h"

#include "ColorLibBusNames.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>

#include <signal.h>

namespace tw::test {

PrivateBus::PrivateBus(Service service)
{
    const char *config = service == Service::None     ? TW_DBUS_CONFIG_NONE
                         : service == Service::Broken ? TW_DBUS_CONFIG_BROKEN
                                                      : TW_DBUS_CONFIG;
    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    // --print-address=1 makes the daemon write its bus address as one line on standard output, and
    // --nofork keeps it as the child that terminate() reaches.
    m_daemon.setArguments({QStringLiteral("--config-file=") + QString::fromLocal8Bit(config), QStringLiteral("--nofork"),
                           QStringLiteral("--print-address=1")});
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    m_daemon.start();
    if (!m_daemon.waitForStarted(10000))
        return;
    const QDeadlineTimer deadline(10000);
    // Waits up to ten seconds for that line. If the daemon never started or never wrote it,
    // m_address stays empty and isRunning is false.
    while (!m_daemon.canReadLine() && !deadline.hasExpired())
        m_daemon.waitForReadyRead(100);
    m_address = QString::fromLocal8Bit(m_daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    // End an activated server that still runs, then the bus.
    if (isRunning()) {
        QDBusConnection bus = client(QStringLiteral("teardown"));
        // The daemon reports which process holds the service name; an invalid reply or zero skips
        // the kill.
        const QDBusReply<uint> pid = bus.interface()->servicePid(dbus::serviceName);
        if (pid.isValid() && pid.value() > 0) {
            ::kill(pid_t(pid.value()), SIGTERM);
            waitForService(false, 5000);
        }
    }
    // Each name is kept once in m_clients, so every named connection is closed before the daemon
    // goes away.
    for (const QString &name : std::as_const(m_clients))
        QDBusConnection::disconnectFromBus(name);
    m_daemon.terminate();
    // Gives the daemon five seconds after SIGTERM, then kills it and waits again.
    if (!m_daemon.waitForFinished(5000))
        m_daemon.kill();
    m_daemon.waitForFinished(5000);
}

QDBusConnection PrivateBus::client(const QString &name)
{
    if (!m_clients.contains(name))
        m_clients << name;
    return QDBusConnection::connectToBus(m_address, name);
}

bool PrivateBus::waitForService(bool expected, int timeoutMs)
{
    QDBusConnection bus = client(QStringLiteral("watch"));
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        if (bus.interface()->isServiceRegistered(dbus::serviceName).value() == expected)
            return true;
        if (deadline.hasExpired())
            return false;
        // Handles queued events between checks, then sleeps, so each round takes at least 50 ms.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
}

int PrivateBus::activeConnections()
{
    QDBusConnection bus = client(QStringLiteral("watch"));
    QDBusMessage m = QDBusMessage::createMethodCall(dbus::serviceName, dbus::factoryPath,
                                                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    m << dbus::factoryInterface << QStringLiteral("ActiveConnections");
    const QDBusMessage reply = bus.call(m, QDBus::Block, 25000);
    // The reply's first argument is the property wrapped in a variant. An error reply has no
    // arguments and yields 0.
    return reply.arguments().value(0).value<QDBusVariant>().variant().toInt();
}

} // namespace tw::test
