/*
 * Keeps the program's preferences in a global TOptions that reads itself from the settings store
 * when built and writes itself back when destroyed, plus helpers choosing start folders for file
 * dialogs. Load first resets the fields through setDefaults, then overwrites each with a stored
 * value only when one is present, integers also range-checked. Recent files live in a RecentFiles
 * sub-key as values File0 to File4, and AddRecentFile also hands each path to the desktop's
 * recent-documents list. The window position is stored as one binary value packed by
 * TMainWindowPosition.
 */
#include "Options.h"

#include "AppFolders.h"
#include "RecentDocuments.h"
#include "Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtEndian>

TOptions *Options = nullptr;

namespace {

// For a missing file canonicalFilePath is empty, so the cleaned absolute path stands in, letting
// two spellings of one missing path still compare equal.
QString canonicalPath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QString recentValueName(int n)
{
    return QStringLiteral("File%1").arg(n);
}

int inRange(std::optional<int> value, int low, int high, int fallback)
{
    return value && *value >= low && *value <= high ? *value : fallback;
}

} // namespace

QString GetRegistryBaseKey()
{
    return QStringLiteral("Software\\Tintwise\\QOR Huevant.2");
}

QString DefaultAlbumsFolder()
{
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        pictures = QDir::homePath();
    return pictures;
}

QString DefaultSaveFolder()
{
    return DefaultAlbumsFolder() + QStringLiteral("/QOR Zonepics");
}

QString PicturesDialogFolder(const QString &folder)
{
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    const QString pictures = DefaultAlbumsFolder();
    return QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

QString DocumentDialogFolder(const QString &folder)
{
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    const QString documents = DefaultSaveFolder();
    // When the save folder cannot be made, the pictures-dialog choice is used, which ends at the
    // home folder when no Pictures folder exists.
    return QDir().mkpath(documents) ? documents : PicturesDialogFolder(QString());
}

QByteArray TMainWindowPosition::toBytes() const
{
    // Each of the five fields takes four bytes at offset 4 * i, so state lands in bytes 16 to 19;
    // fixing the byte order keeps the stored value the same on any host.
    QByteArray bytes(ByteSize, '\0');
    const qint32 fields[] = {left, top, width, height, state};
    for (int i = 0; i < 5; ++i)
        qToLittleEndian(fields[i], bytes.data() + 4 * i);
    return bytes;
}

std::optional<TMainWindowPosition> TMainWindowPosition::fromBytes(const QByteArray &bytes)
{
    if (bytes.size() != ByteSize)
        return std::nullopt;
    auto at = [&](int i) { return qFromLittleEndian<qint32>(bytes.constData() + 4 * i); };
    return TMainWindowPosition{at(0), at(1), at(2), at(3), at(4)};
}

TOptions::TOptions()
    : FRegistryKey(GetRegistryBaseKey())
    , AlbumsFolder(DefaultAlbumsFolder())
    , LastSaveFolder(DefaultSaveFolder())
{
    // Load runs after the member initialisers, so LastSaveFolder already holds its default when no
    // stored value replaces it.
    Load();
    LoadRecentFiles();
}

TOptions::~TOptions()
{
    try {
        Save();
        SaveRecentFiles();
    } catch (...) {
        // Settings are written on a best-effort basis at exit.
    }
    // The desktop's list is updated off the GUI thread; what is queued is written before
    // the program ends, unless that takes longer than lists within the size bound take
    // (a file system that hardly answers): then those not begun are dropped, and the one
    // under way is given a little longer and then left to the end of the process.
    WaitForRecentDocuments(kRecentDocumentsEndMs, kRecentDocumentUnderWayEndMs);
}

// ShowTips, ShowAlbums, LastSaveFolder and MainWindowPosition are not reset here; they keep
// whatever they held before.
void TOptions::setDefaults()
{
    ShowWelcomeScreen = true;
    LastColor = DefaultLastColor;
    AutoApply = true;
    EnablePIM = true;
    Calibrator = 1;
    MaxHistoryColors = 32;
    AlbumsFolder = DefaultAlbumsFolder();
    UndoAfterSave = false;
    CreateBackupFile = false;
    UndoLimit = MaxLimit;
    ShowAreaLabels = false;
    Tutorials = GetDefaultTutorialsPath();
    FirstTimeRun = true;
    ApplyOnOpen = -1;
}

void TOptions::Load()
{
    setDefaults();
    TRegistry reg;
    if (!reg.OpenKey(FRegistryKey, false))
        return;
    ShowWelcomeScreen = ReadBoolDef(reg, QStringLiteral("ShowWelcomeScreen"), ShowWelcomeScreen);
    LastColor = ReadIntegerDef(reg, QStringLiteral("LastColor"), LastColor);
    AutoApply = ReadBoolDef(reg, QStringLiteral("AutoApply"), AutoApply);
    EnablePIM = ReadBoolDef(reg, QStringLiteral("EnablePIM"), EnablePIM);
    ShowTips = ReadBoolDef(reg, QStringLiteral("ShowTips"), ShowTips);
    ShowAlbums = ReadBoolDef(reg, QStringLiteral("ShowAlbums"), false);
    Calibrator = inRange(reg.ReadInteger(QStringLiteral("Calibrator")), 0, 2, Calibrator);
    MaxHistoryColors = inRange(reg.ReadInteger(QStringLiteral("MaxHistoryColors")), 1, MaxLimit, MaxHistoryColors);
    AlbumsFolder = ReadStringDef(reg, QStringLiteral("AlbumsFolder"), AlbumsFolder);
    UndoAfterSave = ReadBoolDef(reg, QStringLiteral("UndoAfterSave"), UndoAfterSave);
    CreateBackupFile = ReadBoolDef(reg, QStringLiteral("CreateBackupFile"), CreateBackupFile);
    UndoLimit = inRange(reg.ReadInteger(QStringLiteral("UndoLimit")), 1, MaxLimit, UndoLimit);
    ShowAreaLabels = ReadBoolDef(reg, QStringLiteral("ShowAreaLabels"), ShowAreaLabels);
    FirstTimeRun = ReadBoolDef(reg, QStringLiteral("FirstTimeRun"), FirstTimeRun);
    Tutorials = ReadStringDef(reg, QStringLiteral("Tutorials"), Tutorials);
    // The position is taken only when the value exists and has the exact size; otherwise
    // MainWindowPosition keeps what it held.
    if (const auto bytes = reg.ReadBinaryData(QStringLiteral("MainWindowPosition"))) {
        if (auto position = TMainWindowPosition::fromBytes(*bytes)) {
            // A window left minimized comes back as a normal one.
            if (position->state != TMainWindowPosition::Maximized)
                position->state = TMainWindowPosition::Normal;
            MainWindowPosition = *position;
        }
    }
    LastSaveFolder = ReadStringDef(reg, QStringLiteral("LastSaveFolder"), LastSaveFolder);
    ApplyOnOpen = inRange(reg.ReadInteger(QStringLiteral("ApplyOnOpen")), -1, 1, ApplyOnOpen);
}

void TOptions::Save()
{
    TRegistry reg;
    if (!reg.OpenKey(FRegistryKey, true))
        return;
    reg.WriteInteger(QStringLiteral("LastColor"), LastColor);
    reg.WriteBool(QStringLiteral("ShowWelcomeScreen"), ShowWelcomeScreen);
    reg.WriteBool(QStringLiteral("ShowTips"), ShowTips);
    reg.WriteBool(QStringLiteral("AutoApply"), AutoApply);
    reg.WriteBool(QStringLiteral("EnablePIM"), EnablePIM);
    reg.WriteInteger(QStringLiteral("ShowAlbums"), ShowAlbums ? 1 : 0);
    reg.WriteInteger(QStringLiteral("Calibrator"), Calibrator);
    reg.WriteString(QStringLiteral("AlbumsFolder"), AlbumsFolder);
    reg.WriteBinaryData(QStringLiteral("MainWindowPosition"), MainWindowPosition.toBytes());
    reg.WriteInteger(QStringLiteral("MaxHistoryColors"), MaxHistoryColors);
    reg.WriteBool(QStringLiteral("UndoAfterSave"), UndoAfterSave);
    reg.WriteBool(QStringLiteral("CreateBackupFile"), CreateBackupFile);
    reg.WriteInteger(QStringLiteral("UndoLimit"), UndoLimit);
    reg.WriteInteger(QStringLiteral("ShowAreaLabels"), ShowAreaLabels ? 1 : 0);
    // FirstTimeRun is written as false whatever the field holds, so every later start reads false.
    reg.WriteBool(QStringLiteral("FirstTimeRun"), false);
    reg.WriteString(QStringLiteral("LastSaveFolder"), LastSaveFolder);
    reg.WriteInteger(QStringLiteral("ApplyOnOpen"), ApplyOnOpen);
    reg.Flush();
}

void TOptions::LoadRecentFiles()
{
    FRecentFiles.clear();
    TRegistry reg;
    if (!reg.OpenKey(FRegistryKey + QStringLiteral("\\RecentFiles"), false))
        return;
    // Missing or empty values are skipped, so gaps close up: File0 and File2 set give a two-entry
    // list.
    for (int n = 0; n < MaxRecentFiles; ++n) {
        const auto path = reg.ReadString(recentValueName(n));
        if (path && !path->isEmpty())
            FRecentFiles.append(*path);
    }
}

void TOptions::SaveRecentFiles()
{
    TRegistry reg;
    if (!reg.OpenKey(FRegistryKey + QStringLiteral("\\RecentFiles"), true))
        return;
    // Values past the list's length are deleted, so entries dropped since the last save do not
    // come back on the next load.
    for (int n = 0; n < MaxRecentFiles; ++n) {
        if (n < FRecentFiles.size())
            reg.WriteString(recentValueName(n), FRecentFiles.at(n));
        else
            reg.DeleteValue(recentValueName(n));
    }
    reg.Flush();
}

void TOptions::AddRecentFile(const QString &path)
{
    const QString canonical = canonicalPath(path);
    // The desktop's list counts every use, also of a file already in this list.
    AddToRecentDocumentsLater(canonical);
    // Entries are compared in canonical form, so a listed path spelled differently but naming the
    // same file stays where it is instead of moving to the top.
    for (const QString &entry : FRecentFiles)
        if (canonicalPath(entry) == canonical)
            return;
    // Trimming to one below the limit before prepending drops the oldest entries from the end.
    while (FRecentFiles.size() >= MaxRecentFiles)
        FRecentFiles.removeLast();
    FRecentFiles.prepend(canonical);
}
