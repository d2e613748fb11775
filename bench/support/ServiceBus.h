/*
 * Runs a private dbus-daemon from a configuration written into a temporary directory, whose
 * service folder holds one activation file so that the bus itself launches qoruclsrvr -automation
 * when its name is first asked for. The constructor blocks until the daemon prints its address,
 * which clients then pass to connectToBus; the destructor ends the activated service and then the
 * daemon.
 */
#pragma once

#include "ColorLibBusNames.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>

// A private session bus whose service folder starts the build's qoruclsrvr (from
// `binDir`); the service ends with the bus.
namespace tw::bench {

struct ServiceBus
{
    QTemporaryDir dir;
    QProcess daemon;
    QString address;

    explicit ServiceBus(const QString &binDir)
    {
        QDir(dir.path()).mkpath(QStringLiteral("services"));
        QFile service(dir.filePath(QStringLiteral("services/com.tintwise.QORUnivColorLib.service")));
        service.open(QIODevice::WriteOnly);
        service.write(QStringLiteral("[D-BUS Service]\nName=com.tintwise.QORUnivColorLib\nExec=%1/qoruclsrvr -automation\n")
                          .arg(binDir)
                          .toUtf8());
        service.close();
        QFile config(dir.filePath(QStringLiteral("bus.conf")));
        config.open(QIODevice::WriteOnly);
        // The policy lets any connection own any name and send anywhere, which the activated
        // service needs to claim its name.
        config.write(QStringLiteral("<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                                    "<servicedir>%1</servicedir><policy context=\"default\">"
                                    "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                    "<allow own=\"*\"/></policy></busconfig>")
                         .arg(dir.filePath(QStringLiteral("services")))
                         .toUtf8());
        config.close();
        daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(),
                                                     QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        daemon.waitForStarted();
        // --print-address=1 sends the address to standard output; this polls in 100 ms steps until
        // the whole line has arrived.
        while (!daemon.canReadLine())
            daemon.waitForReadyRead(100);
        address = QString::fromLocal8Bit(daemon.readLine()).trimmed();
    }
    ~ServiceBus()
    {
        {
            // The inner block destroys this handle before disconnectFromBus; the service is
            // signalled only if the bus reports a positive pid for its name.
            QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("bench-end"));
            const auto pid = bus.interface()->servicePid(tw::dbus::serviceName);
            if (pid.isValid() && pid.value() > 0)
                ::kill(pid_t(pid.value()), SIGTERM);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("bench-end"));
        daemon.terminate();
        daemon.waitForFinished();
    }
};

} // namespace tw::bench
