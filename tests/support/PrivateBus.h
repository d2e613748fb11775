#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>

namespace tw::test {

// A session bus of the test's own whose service folder holds the build's
// qoruclsrvr, so the first call to the service starts it.
class PrivateBus
{
public:
    // Which service the bus can start: the build's, none (never registered), or one
    // whose program is not there.
    enum class Service { Built, None, Broken };

    explicit PrivateBus(Service service = Service::Built);
    ~PrivateBus();

    bool isRunning() const { return !m_address.isEmpty(); }
    const QString &address() const { return m_address; }
    // A new client connection with a unique bus name of its own.
    QDBusConnection client(const QString &name);
    // Whether the service holds its name; waits up to `timeoutMs` for `expected`.
    bool waitForService(bool expected, int timeoutMs);
    // The service's count of open sessions, asked over a connection of its own.
    int activeConnections();

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_clients;
};

} // namespace tw::test
