// A client that connects to the colour-library service and waits to be killed.
#include "DBusNames.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

#include <cstdio>

// Exits with 2 when no bus address is given and 1 when Connect fails. Otherwise it prints
// "connected" and flushes it, so a waiting parent reads it at once, then runs the event loop with
// its session open until killed.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("client"));
    const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(
        tw::dbus::serviceName, tw::dbus::factoryPath, tw::dbus::factoryInterface, QStringLiteral("Connect")));
    if (reply.type() != QDBusMessage::ReplyMessage)
        return 1;
    std::printf("connected\n");
    std::fflush(stdout);
    return app.exec();
}
