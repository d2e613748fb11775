/*
 * Maps root names to folders on the local file system, and wraps one file-system entry as a
 * TShellFolder for the shell controls. ResolveRoot translates a root name through rootFolder and
 * accepts the result only if it is an absolute, existing folder. NearestExistingFolder walks up
 * from a path that may have vanished. TShellFolder keeps a QFileInfo beside its path and derives
 * its display name, capabilities and report columns from it. It renames itself in place through
 * renameNoReplace and keeps the path and the info in step.
 */
#include "ShellFolder.h"

#include "FileOperations.h"
#include "Help.h"
#include "UserInterface.h"

#include <QDir>
#include <QLocale>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QUrl>

namespace tw::shell {

namespace {

// Takes the first of Qt's candidate folders, or empty when Qt knows none; an empty result makes
// ResolveRoot throw.
QString standardFolder(QStandardPaths::StandardLocation location)
{
    const QStringList folders = QStandardPaths::standardLocations(location);
    return folders.isEmpty() ? QString() : folders.first();
}

QString rootFolder(const QString &root)
{
    // The whole file system stands for the desktop and "My Computer".
    if (root == QLatin1String("rfDesktop") || root == QLatin1String("rfMyComputer"))
        return QStringLiteral("/");
    if (root == QLatin1String("rfPersonal"))
        return QDir::homePath();
    if (root == QLatin1String("rfDesktopDirectory"))
        return standardFolder(QStandardPaths::DesktopLocation);
    if (root == QLatin1String("rfAppData"))
        return standardFolder(QStandardPaths::GenericDataLocation);
    if (root == QLatin1String("rfFonts"))
        return standardFolder(QStandardPaths::FontsLocation);
    if (root == QLatin1String("rfPrograms") || root == QLatin1String("rfStartMenu"))
        return standardFolder(QStandardPaths::ApplicationsLocation);
    if (root == QLatin1String("rfTemplates")) {
        // Qt names no templates folder; the desktop's user-dirs file does.
        const QString templates = QDir::home().filePath(QStringLiteral("Templates"));
        return QFileInfo(templates).isDir() ? templates : QString();
    }
    // An unknown "rf" name without a slash resolves to nothing, so it is rejected rather than read
    // as a relative path; any other text passes through as a path.
    if (root.startsWith(QLatin1String("rf")) && !root.contains(QLatin1Char('/')))
        return QString();
    return root;
}

} // namespace

QString ResolveRoot(const QString &root)
{
    const QString folder = rootFolder(root);
    const QFileInfo info(folder);
    // Relative paths are refused even when they name a folder below the working directory; e.g.
    // "docs" fails while "/home/u/docs" passes if it exists.
    if (folder.isEmpty() || !info.isAbsolute() || !info.isDir())
        throw EInvalidPath(QStringLiteral("Error setting path: \"%1\"").arg(root));
    return QDir::cleanPath(info.absoluteFilePath());
}

QString NearestExistingFolder(const QString &path)
{
    QString folder = QDir::cleanPath(path);
    // Steps up one parent at a time; e.g. "/a/b/gone/file" with only "/a/b" existing gives "/a/b".
    // An empty path gives "/".
    while (!folder.isEmpty() && folder != QLatin1String("/") && !QFileInfo(folder).isDir())
        folder = QFileInfo(folder).path();
    return folder.isEmpty() ? QStringLiteral("/") : folder;
}

} // namespace tw::shell

TShellFolder::TShellFolder(const QString &pathName, std::shared_ptr<const TShellFolder> parent)
    : m_path(pathName)
    , m_info(pathName)
    , m_parent(std::move(parent))
{
}

QString TShellFolder::DisplayName() const
{
    const QString name = m_info.fileName();
    // The root "/" has no file name, so its whole path is shown instead.
    return name.isEmpty() ? m_path : name;
}

bool TShellFolder::SubFolders() const
{
    if (!IsFolder())
        return false;
    // Hidden folders count too; a folder that cannot be read lists nothing and so answers false.
    return !QDir(m_path).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
}

unsigned TShellFolder::Capabilities() const
{
    // Copy and link are always offered; delete, move and rename need a writable parent folder, and
    // dropping needs a writable folder.
    unsigned caps = caCopy | caLink;
    const QFileInfo parent(m_info.path());
    if (parent.isWritable())
        caps |= caDelete | caMove | caRename;
    if (IsFolder() && m_info.isWritable())
        caps |= caDropTarget;
    return caps;
}

void TShellFolder::Rename(const QString &newName)
{
    const QString target = QDir(m_info.path()).filePath(newName);
    // A slash, "." or ".." would leave the folder. A non-empty answer from renameNoReplace counts
    // as failure. Every case throws the same message.
    if (newName.isEmpty() || newName.contains(QLatin1Char('/')) || newName == QLatin1String(".")
        || newName == QLatin1String("..") || !tw::fileops::renameNoReplace(m_path, target).isEmpty())
        throw Exception(QStringLiteral("Rename to %1 failed").arg(newName));
    // Path and info change only after the rename succeeded, so a throw leaves the object as it
    // was.
    m_path = target;
    m_info = QFileInfo(target);
}

void TShellFolder::ExecuteDefault() const
{
    OpenUrlOrSay(QUrl::fromLocalFile(m_path));
}

QString TShellFolder::GetDetails(int column) const
{
    switch (column) {
    case 0:
        return DisplayName();
    case 1:
        // The size is formatted for the user's locale; folders leave the column blank.
        return IsFolder() ? QString() : QLocale().formattedDataSize(m_info.size());
    case 2:
        // By the name alone: reading each file's first bytes here stalled the window.
        return IsFolder() ? QStringLiteral("Folder")
                          : QMimeDatabase().mimeTypeForFile(m_info.fileName(), QMimeDatabase::MatchExtension).comment();
    case 3:
        return QLocale().toString(m_info.lastModified(), QLocale::ShortFormat);
    default:
        return QString();
    }
}
