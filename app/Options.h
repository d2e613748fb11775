#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The main window's bounds and state, stored as one 20-byte value of five
// little-endian 32-bit integers.
struct TMainWindowPosition
{
    enum State : qint32 { Normal = 0, Minimized = 1, Maximized = 2 };

    qint32 left = 0;
    qint32 top = 0;
    qint32 width = 0;
    qint32 height = 0;
    qint32 state = Normal;

    static constexpr int ByteSize = 20;
    QByteArray toBytes() const;
    // Nothing unless `bytes` holds exactly 20 bytes.
    static std::optional<TMainWindowPosition> fromBytes(const QByteArray &bytes);
    bool operator==(const TMainWindowPosition &) const = default;
};

// The user's preferences: read from the settings when built, written back when the
// main window closes and again when destroyed.
class TOptions
{
public:
    static constexpr int MaxRecentFiles = 5;
    static constexpr int DefaultLastColor = 12632256; // 0x00C0C0C0
    static constexpr int MaxLimit = 32767;

    TOptions();
    virtual ~TOptions();
    TOptions(const TOptions &) = delete;
    TOptions &operator=(const TOptions &) = delete;

    // A value that is missing or does not parse keeps its default; loading goes on.
    void Load();
    void Save();
    void LoadRecentFiles();
    void SaveRecentFiles();
    // Puts a path at the top unless it is already listed (compared as the exact
    // canonical path); keeps five. The desktop's list of recent files gets it too.
    void AddRecentFile(const QString &path);
    const QStringList &RecentFiles() const noexcept { return FRecentFiles; }

    QString FRegistryKey;
    QString AlbumsFolder;
    QString LastSaveFolder;
    bool ShowWelcomeScreen = true;
    bool AutoApply = true;
    int LastColor = DefaultLastColor;
    int Calibrator = 1;
    int MaxHistoryColors = 32;
    int ApplyOnOpen = -1;
    bool EnablePIM = true;
    bool ShowAreaBounds = false;
    bool ShowTips = true;
    bool UndoAfterSave = false;
    bool CreateBackupFile = false;
    bool ShowAreaLabels = false;
    bool FirstTimeRun = true;
    bool ShowAlbums = false;
    int UndoLimit = MaxLimit;
    QString Tutorials;
    TMainWindowPosition MainWindowPosition;

private:
    void setDefaults();

    QStringList FRecentFiles;
};

// The program's options; built after the application object, freed at exit.
extern TOptions *Options;

// "Software\Tintwise\QOR Huevant.2": the main program's key; tool windows append
// their own sub-keys.
QString GetRegistryBaseKey();

// The user's Pictures folder, and the default folder for saved documents in it.
QString DefaultAlbumsFolder();
QString DefaultSaveFolder();
// The folder a document's file dialog starts in: `folder` when it is one, else the
// default folder for saved documents, made when missing. A dialog given a folder that
// does not exist starts in the working folder and takes the missing name as a file name.
QString DocumentDialogFolder(const QString &folder);
// The folder a dialog choosing a folder of pictures starts in: `folder` when it is one,
// else the Pictures folder when there is one, else the home folder.
QString PicturesDialogFolder(const QString &folder);
