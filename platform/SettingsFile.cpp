#include "SettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace tw {

TWholeFile readSettingsFile(const QString &path)
{
    TWholeFile file = readWholeFile(path, MaxSettingsFileBytes);
    if (file.outcome == TWholeFile::Outcome::Read && file.bytes.count('\n') > MaxSettingsFileLines) {
        file.outcome = TWholeFile::Outcome::Unreadable;
        file.reason = QStringLiteral("it has more than %1 lines").arg(MaxSettingsFileLines);
        file.bytes.clear();
    }
    return file;
}

std::unique_ptr<QSettings> openSettingsFile(const QString &path, QString *reason)
{
    const TWholeFile file = readSettingsFile(path);
    const auto refuse = [&](const QString &why) {
        if (reason)
            *reason = why;
        return std::unique_ptr<QSettings>();
    };
    if (file.unreadable())
        return refuse(file.reason);
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    if (settings->status() == QSettings::AccessError)
        return refuse(QStringLiteral("it could not be opened"));
    if (settings->status() == QSettings::FormatError)
        return refuse(QStringLiteral("it is not in the settings format"));
    // QSettings reads the file again on its own and says nothing when that read fails
    // (a disk that failed between the two reads): it then holds nothing of a file that
    // holds values.
    if (file.bytes.contains('=') && settings->allKeys().isEmpty())
        return refuse(QStringLiteral("it could not be read"));
    return settings;
}

QString userSettingsFile(const QString &organisation, const QString &application)
{
    // QSettings reads the files of the names it is given when it is made: a name no
    // file has gives the folder without touching the real file (or its fallbacks).
    const QSettings probe(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tw-settings-probe"),
                          QStringLiteral("probe"));
    const QDir base = QFileInfo(QFileInfo(probe.fileName()).absolutePath()).absolutePath();
    return base.filePath(organisation + QLatin1Char('/') + application + QStringLiteral(".ini"));
}

QString unreadSettingsNotice(const QString &path, const QString &reason)
{
    return QStringLiteral("The settings file \"%1\" could not be read: %2. The program runs on its default "
                          "settings and leaves the file as it is; changes to the settings are not saved "
                          "until the next start.")
        .arg(QDir::toNativeSeparators(path), reason);
}

QString unsavedSettingsNotice(const QString &path, const QString &reason)
{
    return QStringLiteral("The settings could not be saved in \"%1\": %2. The file keeps the settings it had; "
                          "the changes made since the program started are lost.")
        .arg(QDir::toNativeSeparators(path), reason);
}

} // namespace tw
