#pragma once

#include "UnreadFiles.h"

#include <QString>

#include <memory>

class QSettings;

namespace tw {

// Settings files in QSettings' INI format. The largest the suite writes, the
// calibration store, holds about 780 lines in 12 KB; the program's own holds a few
// dozen lines. QSettings reads and parses a file whole, whatever its size, at every
// change of it, and each listing of its groups walks all of them (a file of 500,000
// groups held the start for half a minute): a file past either bound is treated as
// one that cannot be read. The bounds stand ten times and more above any real file;
// within them a file costs QSettings a few milliseconds.
inline constexpr qint64 MaxSettingsFileBytes = 1 << 20;
inline constexpr int MaxSettingsFileLines = 8192;

// Reads a settings file whole, as readWholeFile does, and checks it against the bounds.
TWholeFile readSettingsFile(const QString &path);

// A QSettings on `path` (INI format) once the file has been read whole within the
// bounds; a missing file gives an empty one. None when the file could not be read, with
// `reason` saying why. Reading only: writes go through updateIniFile.
std::unique_ptr<QSettings> openSettingsFile(const QString &path, QString *reason);

// The file QSettings uses for `organisation` and `application` in the user's scope
// (INI format), found without reading it.
QString userSettingsFile(const QString &organisation, const QString &application);

// What the user is told of a settings file that could not be read.
QString unreadSettingsNotice(const QString &path, const QString &reason);
// What the user is told of settings that could not be written.
QString unsavedSettingsNotice(const QString &path, const QString &reason);

} // namespace tw
