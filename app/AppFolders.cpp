/*
 * Finds the program's folders and the files it ships. The read-only data and library folders are
 * the installed share and lib folders when they exist beside the program, else the program's own
 * folder. The tutorial and sample paths are built on the data folder. Every folder returned ends
 * in '/', so callers append relative names directly.
 */
#include "AppFolders.h"

#include "Help.h"
#include "UserInterface.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace {

QString withSlash(const QString &path)
{
    // A slash is added only when missing, so "/opt/x/" stays as it is.
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace

QString GetAppFolder()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    const QFileInfo installed(programDir + QStringLiteral("/../share/qorhuevant"));
    // canonicalFilePath resolves the ".." so the returned folder is an absolute path without it.
    if (installed.isDir())
        return withSlash(installed.canonicalFilePath());
    return withSlash(programDir);
}

QString GetWritableFolder()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The folder and any missing parents are created before the path is returned.
    QDir().mkpath(path);
    return withSlash(path);
}

QString GetLibraryFolder()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    const QFileInfo installed(programDir + QStringLiteral("/../lib/qorhuevant"));
    if (installed.isDir())
        return withSlash(installed.canonicalFilePath());
    return withSlash(programDir);
}

QString GetDefaultTutorialsPath()
{
    return GetAppFolder() + QStringLiteral("Tutorials/index.htm");
}

QString GetTutorialProgramPath()
{
    return GetAppFolder() + QStringLiteral("Tutorials/Primerun");
}

void RunTutorialProgram(const QString &program)
{
    if (QFileInfo::exists(program))
        OpenUrlOrSay(QUrl::fromLocalFile(program));
}

QString GetSampleDocumentPath()
{
    return GetAppFolder() + QStringLiteral("Samples/Sample room.qor");
}

QString MissingFileHint(const QString &address)
{
    if (address.isEmpty())
        return QStringLiteral("Not available: no address is set.");
    // A relative address is resolved against the current directory, and AssumeLocalFile makes a
    // bare name such as "Help/index.htm" a local file.
    const QUrl url = QUrl::fromUserInput(address, QDir::currentPath(), QUrl::AssumeLocalFile);
    // Web addresses get no hint.
    if (!url.isLocalFile())
        return {};
    const QString path = url.toLocalFile();
    if (QFileInfo::exists(path))
        return {};
    return QStringLiteral("Not installed: %1 is not there.").arg(QDir::toNativeSeparators(path));
}
