#pragma once

#include "Exception.h"

#include <QDateTime>
#include <QFileInfo>
#include <QString>

#include <memory>

// A path that names no folder the shell controls can show.
class EInvalidPath : public Exception
{
public:
    using Exception::Exception;
};

namespace tw::shell {

// The folder a root text stands for: a root name ("rfDesktop", "rfPersonal", ...) or
// an absolute path to an existing folder. Throws EInvalidPath
// "Error setting path: "TEXT"" otherwise.
QString ResolveRoot(const QString &root);

// The nearest existing folder at or above `path` ("/" at worst).
QString NearestExistingFolder(const QString &path);

} // namespace tw::shell

// One entry of a folder: a file or a folder, by its absolute path.
class TShellFolder
{
public:
    enum TCapability : unsigned {
        caCopy = 0x1,
        caDelete = 0x2,
        caLink = 0x4,
        caMove = 0x8,
        caRename = 0x10,
        caDropTarget = 0x20,
    };

    explicit TShellFolder(const QString &pathName, std::shared_ptr<const TShellFolder> parent = nullptr);

    QString PathName() const { return m_path; }
    QString DisplayName() const;
    bool IsFolder() const { return m_info.isDir(); }
    // Whether the folder holds folders (false for files).
    bool SubFolders() const;
    unsigned Capabilities() const;
    std::shared_ptr<const TShellFolder> ParentShellFolder() const { return m_parent; }

    // Gives the entry another name in the same folder; never replaces an entry of that
    // name. Throws "Rename to NAME failed".
    void Rename(const QString &newName);
    // Opens the entry with the desktop's handler.
    void ExecuteDefault() const;

    // The report columns: name, size, type, modified.
    QString GetDetails(int column) const;

    qint64 Size() const { return m_info.size(); }
    QDateTime Modified() const { return m_info.lastModified(); }

    // Index of the entry's thumbnail in the list's image list; -1 while it has none.
    int ThumbnailIndex = -1;

private:
    QString m_path;
    QFileInfo m_info;
    std::shared_ptr<const TShellFolder> m_parent;
};
