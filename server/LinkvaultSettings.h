#pragma once

#include "RemoteWatchdog.h"

#include <QMap>
#include <QString>

class QSqlDatabase;

namespace tw {

// Where the maker's remote update database is and how to log in to it: an
// installation setting of the server (group "Linkvault" of its settings, falling
// back to the system-wide file), never a constant of the program.
struct TLinkvaultSettings
{
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString password;
    QString sslMode = QStringLiteral("prefer");
    // How long a running read may receive nothing before it is ended ("ReadTimeout",
    // whole seconds above 0).
    int readTimeoutSeconds = TRemoteWatchdog::defaultSilenceSeconds;
    // The settings file the password came from; empty when none sets one.
    QString passwordFile;
    // The user's settings file these were read from (where a user changes them);
    // empty when they were not read from a file.
    QString settingsFile;

    // Reads group "Linkvault" of the server's settings file `userFile`; a key it
    // lacks comes from the system-wide file (systemFile()). A value that does not
    // parse keeps its default.
    static TLinkvaultSettings load(const QString &userFile);
    // "Tintwise/QORUCLSrvr.ini" in the first folder of XDG_CONFIG_DIRS (/etc/xdg).
    static QString systemFile();

    // The libpq SSL modes that a setting may name.
    static bool isSslMode(const QString &mode);

    // Points a QPSQL connection at the database through QtSql's setters, so that no
    // value is ever pasted into a connection string.
    void applyTo(QSqlDatabase &db, int connectTimeoutSeconds) const;

    // The settings as named fields, for the main program's own remote connection
    // (which keeps the same read time-out).
    QMap<QString, QString> fields() const;
};

} // namespace tw
