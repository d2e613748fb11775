/*
 * Builds the remote database's connection settings from two INI files, the user's and the
 * system-wide one. Each key is read from the user's file first, then the system file, then the
 * struct's default. A port, SSL mode or read time-out that does not parse or is out of range keeps
 * its default. applyTo hands the result to a QSqlDatabase, and fields gives it back as text under
 * the same key names.
 */
#include "LinkvaultSettings.h"

#include "RemoteSql.h"
#include "SettingsFile.h"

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
const QString kReadTimeout = QStringLiteral("ReadTimeout");
} // namespace

QString TLinkvaultSettings::systemFile()
{
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    // section(':', 0, 0) takes the text before the first colon. When the variable is unset or
    // starts with ':', that text is empty and /etc/xdg is used.
    QString first = dirs.section(QLatin1Char(':'), 0, 0);
    if (first.isEmpty())
        first = QStringLiteral("/etc/xdg");
    return first + QStringLiteral("/Tintwise/QORUCLSrvr.ini");
}

TLinkvaultSettings TLinkvaultSettings::load(const QString &userFile)
{
    TLinkvaultSettings s;
    s.settingsFile = userFile;
    // Files that cannot be read (or are past the bounds of a settings file) give
    // nothing, and the service says so once on standard error.
    const auto open = [](const QString &path) {
        QString reason;
        std::unique_ptr<QSettings> settings = openSettingsFile(path, &reason);
        if (!settings) {
            markUnread(path, unreadSettingsNotice(path, reason));
            // The lambda always returns an object, so the reads below dereference both without
            // checks.
            settings = std::make_unique<QSettings>(QString(), QSettings::IniFormat);
        }
        // Keys are read inside group "Linkvault", so kHost names Linkvault/Host in either file.
        settings->beginGroup(QStringLiteral("Linkvault"));
        return settings;
    };
    const std::unique_ptr<QSettings> userSettings = open(userFile);
    const std::unique_ptr<QSettings> systemSettings = open(systemFile());
    QSettings &user = *userSettings;
    QSettings &system = *systemSettings;
    const auto value = [&](const QString &key, const QVariant &fallback) {
        // contains decides, not the value's emptiness, so a key the user sets to empty text still
        // overrides the system file.
        if (user.contains(key))
            return user.value(key);
        return system.value(key, fallback);
    };
    s.host = value(kHost, s.host).toString();
    bool ok = false;
    const int port = value(kPort, s.port).toInt(&ok);
    // A port that is not a number or lies outside 1..65535, such as 70000, keeps 5432 or whatever
    // the files failed to replace.
    if (ok && port > 0 && port <= 65535)
        s.port = port;
    s.database = value(kDatabase, s.database).toString();
    s.user = value(kUser, s.user).toString();
    s.password = value(kPassword, s.password).toString();
    // passwordFile follows the same precedence as the value, naming the file whose Password key
    // was used.
    if (user.contains(kPassword))
        s.passwordFile = userFile;
    else if (system.contains(kPassword))
        s.passwordFile = systemFile();
    // The user's file now holds a password: only the user may read it (the rule
    // libpq applies to its own password file).
    if (user.contains(kPassword)) {
        QFile file(userFile);
        const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        // Permissions are changed only when some group or other bit is set, so a file already
        // private is left as it is.
        if (file.exists() && (file.permissions() & others))
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }
    // The text is trimmed and lowercased before the check, so " Prefer " becomes "prefer". A name
    // isSslMode does not know keeps the default.
    const QString mode = value(kSslMode, s.sslMode).toString().trimmed().toLower();
    if (isSslMode(mode))
        s.sslMode = mode;
    const int readTimeout = value(kReadTimeout, s.readTimeoutSeconds).toInt(&ok);
    // toInt sets ok again here. A time-out of 0 or below keeps the default.
    if (ok && readTimeout > 0)
        s.readTimeoutSeconds = readTimeout;
    return s;
}

bool TLinkvaultSettings::isSslMode(const QString &mode)
{
    return remotesql::isSslMode(mode);
}

void TLinkvaultSettings::applyTo(QSqlDatabase &db, int connectTimeoutSeconds) const
{
    db.setHostName(host);
    db.setPort(port);
    db.setDatabaseName(database);
    db.setUserName(user);
    db.setPassword(password);
    db.setConnectOptions(remotesql::connectOptions(sslMode, connectTimeoutSeconds));
}

QMap<QString, QString> TLinkvaultSettings::fields() const
{
    // The map uses the same key names as the files, with port and time-out written as decimal
    // text.
    return {{kHost, host},         {kPort, QString::number(port)}, {kDatabase, database},
            {kUser, user},         {kPassword, password},          {kSslMode, sslMode},
            {kReadTimeout, QString::number(readTimeoutSeconds)}};
}

} // namespace tw
