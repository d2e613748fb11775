#pragma once

#include "RemoteSql.h"

#include <QString>
#include <QVariantMap>

#include <optional>

class TdmMain;

namespace tw {

// How the update and download wizards reach the maker's remote update database:
// through the data module's update connection (UpdateConnection.h), under the same
// rules and time limits as the colour-library service (RemoteSql.h).

// The wizards' connect step: opens a fresh update connection with the settings the
// service gives. Answers nothing when it is open, otherwise the text to show as an
// error: message 1095 with the database's reason and the settings file when the
// database could not be opened (unreachable, refused; TdmMain::ConnectFailedText),
// the error's own text for anything else. No text carries the password.
// Throws EAbort when the wizard was cancelled meanwhile.
std::optional<QString> ConnectUpdateDatabase(TdmMain &module);

// Runs one query of a wizard on the open update connection (a stored action text or
// a fixed query) in a read-only transaction of its own: prepared on the server, so
// a text of several statements is refused; `params` are bound by name (key
// "BitmapID" fills ":BitmapID"); the rows are read completely, the caller's events
// processed meanwhile. Throws Exception with the database's message, EAbort when
// cancelled.
TRemoteRows RunUpdateQuery(TdmMain &module, const QString &sql, const QVariantMap &params = {});

} // namespace tw
