#pragma once

#include <QList>
#include <QString>

#include <memory>

class TTabHostForm;

// Layout files (".dst"): which tool windows are shown, where, how large, which are rolled
// up and which are docked together. One file per edit tab of the main window.

// True while LoadDesktop runs; the main window refuses a change of edit tab meanwhile.
extern bool DesktopLoading;

inline const QString OriginalDesktopFile = QStringLiteral("Original.dst");
inline const QString PrepareDesktopFile = QStringLiteral("Prepare.dst");
inline const QString ColorizeDesktopFile = QStringLiteral("Colorize.dst");
inline const QString TempDesktopFile = QStringLiteral("temp.dst");
// The built-in layout of edit tab n is resource FirstDesktopResource + n.
inline constexpr int FirstDesktopResource = 2002;

// One window of a parsed layout.
struct TClientObject
{
    QString Name;
    int Left = 0; // already an edge: converted from the distance to the work area's right edge
    int Top = 0;
    int Width = 150;
    int Height = 100;
    bool Visible = true;
    bool Minimized = false;
};

// The windows of one tab host (or, with no host name, the floating windows).
struct TDesktopParseObject
{
    TTabHostForm *Host = nullptr;
    QString HostName;
    QList<TClientObject> Clients;
    bool ParentVisible = false;
    bool ParentMinimized = false;
};

using TDesktopParseList = QList<TDesktopParseObject>;

// Writes the current layout to the file, replacing it once complete.
void SaveDesktop(const QString &path);
// Applies the file's layout. Raises Exception when the file cannot be read.
void LoadDesktop(const QString &path);
// Writes the built-in layout `id` to `path` with its extension changed to ".dst" (the
// caller's path receives the changed name). Raises Exception when there is no such layout.
void CreateDesktopFromResource(int id, QString &path);

void ParseDesktopFile(TDesktopParseList &list, const QString &path);
void AddParsedSection(TDesktopParseList &list, const QString &hostName, const TClientObject &client,
                      bool parentVisible, bool parentMinimized);
// Hides and floats every tool window and frees every tab host.
void FloatAllToolWindows();

// The folder of the layout files (the user's application data folder).
QString DesktopFolder();
// The layout file of edit tab 0 ("Original"), 1 ("Prepare") or 2 ("Colorize"), written
// from its built-in layout first when it does not exist yet.
QString DesktopFileForEditTab(int editTab);
