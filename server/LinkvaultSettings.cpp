#include "LinkvaultSettings.h"

#include <QFile>
#include <QSettings>
#include <QSqlDatabase>

namespace tw {

namespace {
const QString kHost = QStringLiteral("Host");
const QString kPort = QStringLiteral("Port");
const QString kDatabase = QStringLiteral("Database");
const QString kUser = QStringLiteral("User");
const QString kPassword = QStringLiteral("Password");
const QString kSslMode = QStringLiteral("SSLMode");
} // namespace

QString TLinkvaultSettings::systemFile()
{
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    QString first = dirs.section(QLatin1Char(':'), 0, 0);
    if (first.isEmpty())
        first = QStringLiteral("/etc/xdg");
    return first + QStringLiteral("/Tintwise/QORUCLSrvr.ini");
}

TLinkvaultSettings TLinkvaultSettings::load(const QString &userFile)
{
    TLinkvaultSettings s;
    QSettings user(userFile, QSettings::IniFormat);
    QSettings system(systemFile(), QSettings::IniFormat);
    user.beginGroup(QStringLiteral("Linkvault"));
    system.beginGroup(QStringLiteral("Linkvault"));
    const auto value = [&](const QString &key, const QVariant &fallback) {
        if (user.contains(key))
            return user.value(key);
        return system.value(key, fallback);
    };
    s.host = value(kHost, s.host).toString();
    bool ok = false;
    const int port = value(kPort, s.port).toInt(&ok);
    if (ok && port > 0 && port <= 65535)
        s.port = port;
    s.database = value(kDatabase, s.database).toString();
    s.user = value(kUser, s.user).toString();
    s.password = value(kPassword, s.password).toString();
    if (user.contains(kPassword))
        s.passwordFile = userFile;
    else if (system.contains(kPassword))
        s.passwordFile = systemFile();
    // The user's file now holds a password: only the user may read it (the rule
    // libpq applies to its own password file).
    if (user.contains(kPassword)) {
        QFile file(userFile);
        const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        if (file.exists() && (file.permissions() & others))
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }
    const QString mode = value(kSslMode, s.sslMode).toString().trimmed().toLower();
    if (isSslMode(mode))
        s.sslMode = mode;
    return s;
}

bool TLinkvaultSettings::isSslMode(const QString &mode)
{
    static const QStringList modes{QStringLiteral("disable"), QStringLiteral("allow"),
                                   QStringLiteral("prefer"),  QStringLiteral("require"),
                                   QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    return modes.contains(mode);
}

void TLinkvaultSettings::applyTo(QSqlDatabase &db, int connectTimeoutSeconds) const
{
    db.setHostName(host);
    db.setPort(port);
    db.setDatabaseName(database);
    db.setUserName(user);
    db.setPassword(password);
    // Connect options are the one place QPSQL takes raw text: only a mode from the
    // fixed list and a number ever go there.
    const QString mode = isSslMode(sslMode) ? sslMode : QStringLiteral("prefer");
    // A path that dies under an open connection fails it within about 25 s: unanswered
    // keepalives when waiting for a reply, unacknowledged data when sending.
    db.setConnectOptions(QStringLiteral("sslmode=%1;connect_timeout=%2;keepalives=1;keepalives_idle=10;"
                                        "keepalives_interval=5;keepalives_count=3;tcp_user_timeout=25000")
                             .arg(mode)
                             .arg(connectTimeoutSeconds));
}

QMap<QString, QString> TLinkvaultSettings::fields() const
{
    return {{kHost, host},         {kPort, QString::number(port)}, {kDatabase, database},
            {kUser, user},         {kPassword, password},          {kSslMode, sslMode}};
}

} // namespace tw
