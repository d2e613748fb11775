// qoruclsrvr: the colour-library service on the D-Bus session bus.
#include "ColorLibServer.h"
#include "ColorLibService.h"
#include "DBusNames.h"
#include "QORUniversalColorLib.h"
#include "SafeFileWriter.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cstdio>

namespace {

// How long a bus-started server waits for a client before it ends.
constexpr int idleExitMs = 3000;

QString serviceFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/dbus-1/services/")
        + tw::dbus::serviceName + QStringLiteral(".service");
}

// The bus splits Exec like a shell: quote the path when it needs it.
QString execArgument(const QString &path)
{
    if (!path.contains(QRegularExpression(QStringLiteral("[\\s\"'\\\\$`]"))))
        return path;
    QString escaped = path;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    escaped.replace(QLatin1Char('$'), QStringLiteral("\\$"));
    escaped.replace(QLatin1Char('`'), QStringLiteral("\\`"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

bool registerServer(QString *error)
{
    const QString path = serviceFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString text = QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2 -automation\n")
                             .arg(tw::dbus::serviceName, execArgument(QCoreApplication::applicationFilePath()));
    try {
        tw::writeFileAtomically(path, text.toUtf8());
    } catch (const tw::EFileWriteError &e) {
        *error = e.reason();
        return false;
    }
    return true;
}

bool unregisterServer(QString *error)
{
    QFile file(serviceFilePath());
    if (file.exists() && !file.remove()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

enum class Mode { Plain, RegServer, UnregServer, Automation };

Mode parseSwitches(const QStringList &args)
{
    Mode mode = Mode::Plain;
    for (const QString &arg : args.mid(1)) {
        if (!arg.startsWith(QLatin1Char('-')) && !arg.startsWith(QLatin1Char('/')))
            continue;
        const QString name = arg.mid(1).toUpper();
        if (name == QLatin1String("REGSERVER"))
            return Mode::RegServer;
        if (name == QLatin1String("UNREGSERVER"))
            return Mode::UnregServer;
        if (name == QLatin1String("AUTOMATION") || name == QLatin1String("EMBEDDING"))
            mode = Mode::Automation;
    }
    return mode;
}

int fail(const QString &message)
{
    std::fprintf(stderr, "qoruclsrvr: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tintwise"));
    QCoreApplication::setApplicationName(QStringLiteral("QORUCLSrvr"));

    QString error;
    const Mode mode = parseSwitches(QCoreApplication::arguments());
    if (mode == Mode::RegServer)
        return registerServer(&error) ? 0 : fail(error);
    if (mode == Mode::UnregServer)
        return unregisterServer(&error) ? 0 : fail(error);
    // Started without a switch, the server registers itself and then serves.
    if (mode == Mode::Plain && !registerServer(&error))
        return fail(error);

    try {
        tw::TColorLibServer server(tw::TServerConfig::standard());
        // Before the name is taken: a client's first call waits for the bus to start
        // the service, not inside its Connect for an upgrade. A database that cannot
        // be opened is reported to each client that connects.
        const QString notReady = server.prepareDatabase();
        if (!notReady.isEmpty())
            std::fprintf(stderr, "qoruclsrvr: %s\n", qPrintable(notReady));
        tw::TColorLibService service(server, QDBusConnection::sessionBus());
        if (!service.start(&error))
            return fail(error);
        // The bus name is ours: no other server works on these files now.
        tw::TQORUniversalColorLib::removeLeftovers(server.config());
        server.hashPendingPasswords();
        if (mode == Mode::Automation)
            service.exitWhenIdle(idleExitMs);
        return app.exec();
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
}
