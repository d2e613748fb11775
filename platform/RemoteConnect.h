#pragma once

#include <QString>

class QSqlDatabase;

namespace tw {

class TRemoteWatchdog;

namespace remotesql {

// How long a connect to the remote update database may take at most.
constexpr int connectTimeoutSeconds = 15;

// The time a connect may take under a read time-out of `readTimeoutSeconds`: the
// connect time-out, and never longer than a read may receive nothing.
int connectSeconds(int readTimeoutSeconds);

// Opens `db` (QPSQL, set up but not open) so that everything up to a usable
// connection ends within `seconds`: libpq's start-up and login, and the statements
// the driver runs on the new connection before it is handed out. An abort of
// `watchdog` ends it at once. Empty when `db` is open; otherwise why not, in the
// driver's words or the time-out's.
QString open(QSqlDatabase &db, int seconds, TRemoteWatchdog &watchdog);

// The reason given when a connect did not end within `seconds`.
QString connectTimeoutText(int seconds);

} // namespace remotesql

} // namespace tw
