#include "Desktops.h"

#include "DesktopIni.h"
#include "DockingForm.h"
#include "Exception.h"
#include "TabHostForm.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

bool DesktopLoading = false;

namespace {

// Coordinates read from a file are kept within this reach before any arithmetic, so
// that no sum of them can overflow.
constexpr int kCoordinateReach = 1 << 24;
// How much of a title bar must lie on a screen for the window to be grabbed there.
constexpr int kGripWidth = 40;

// The work area a layout is measured from: that of the screen the main window is on, so
// that the palettes open beside it as the dialogs do; the primary screen's while no
// palette has a main window.
QRect workArea()
{
    const QScreen *screen = nullptr;
    for (const TBaseToolWindowForm *window : TBaseToolWindowForm::GetToolWindowList()) {
        if (const QWidget *owner = window->Owner()) {
            const QWidget *main = owner->window();
            screen = QGuiApplication::screenAt(main->frameGeometry().center());
            if (!screen)
                screen = main->screen();
            break;
        }
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 640, 480);
}

// Where "Left" distances are measured from: one past the work area's right edge.
qint64 workAreaEnd()
{
    const QRect area = workArea();
    return qint64(area.x()) + area.width();
}

QRect wholeDesktop()
{
    QRect desktop;
    for (const QScreen *screen : QGuiApplication::screens())
        desktop |= screen->geometry();
    return desktop.isValid() ? desktop : QRect(0, 0, 640, 480);
}

// "Left" is stored as the distance from the work area's right edge.
int leftFromDistance(int distance)
{
    const qint64 left = workAreaEnd() - distance;
    return int(std::clamp<qint64>(left, wholeDesktop().left(), kCoordinateReach));
}

bool titleBarOnSomeScreen(const QRect &titleBar)
{
    const int grip = std::min(kGripWidth, titleBar.width());
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect shown = screen->availableGeometry() & titleBar;
        if (shown.height() == titleBar.height() && shown.width() >= grip)
            return true;
    }
    return false;
}

// The bounds a window gets from a layout: at least its minimum size, no larger than the
// whole desktop, and with enough of its title bar on a screen to be grabbed.
QRect placeOnScreens(const TClientObject &client, const QSize &minimum)
{
    const QRect desktop = wholeDesktop();
    const int width = std::clamp(client.Width, minimum.width(), std::max(minimum.width(), desktop.width()));
    const int height = std::clamp(client.Height, minimum.height(), std::max(minimum.height(), desktop.height()));
    int left = std::clamp(client.Left, -kCoordinateReach, kCoordinateReach);
    int top = std::clamp(client.Top, -kCoordinateReach, kCoordinateReach);
    const int caption = TBaseToolWindowForm::CaptionHeight();
    if (!titleBarOnSomeScreen(QRect(left, top, width, caption))) {
        const QRect area = workArea();
        const int grip = std::min(kGripWidth, width);
        left = std::clamp(left, area.left() - width + grip, std::max(area.left(), area.right() + 1 - grip));
        top = std::clamp(top, area.top(), std::max(area.top(), area.bottom() + 1 - caption));
    }
    return {left, top, width, height};
}

QString withDstExtension(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > slash ? path.left(dot) : path;
    return stem + QStringLiteral(".dst");
}

void ApplyParseObject(TDesktopParseObject &group)
{
    struct Known
    {
        TDockingForm *window;
        const TClientObject *client;
    };
    QList<Known> known;
    for (const TClientObject &client : group.Clients) {
        // Only docking tool windows take a section; a host or another window of that
        // name is not one.
        if (auto *window = qobject_cast<TDockingForm *>(TBaseToolWindowForm::FindWindowByName(client.Name)))
            known.append({window, &client});
    }

    if (!group.HostName.isEmpty()) {
        TBaseToolWindowForm *named = TBaseToolWindowForm::FindWindowByName(group.HostName);
        if (auto *host = qobject_cast<TTabHostForm *>(named)) {
            group.Host = host;
        } else if (!named && !known.isEmpty()) {
            group.Host = new TTabHostForm(known.first().window->Owner());
            group.Host->setObjectName(group.HostName);
        }
        // A name that belongs to a tool window names no host: its group floats.
    }

    TTabHostForm *host = group.Host;
    if (host && !group.Clients.isEmpty()) {
        const QRect bounds = placeOnScreens(group.Clients.first(), host->minimumSize());
        if (group.ParentVisible) {
            host->setGeometry(bounds);
            host->SetShown(true);
        } else {
            host->SetShown(false);
            host->setGeometry(bounds);
        }
        host->SetMinimized(group.ParentMinimized);
        host->SetRestoreHeight(bounds.height());
    }

    for (const Known &entry : known) {
        TDockingForm *window = entry.window;
        const TClientObject &client = *entry.client;
        // A window that never docks floats even where a file puts it in a host.
        TTabHostForm *const dockHost = window->IsDockable() ? host : nullptr;
        // A window rolled up before the load would refuse the file's size.
        window->SetMinimized(false);
        const QRect bounds = placeOnScreens(client, window->minimumSize());
        if (dockHost) {
            window->setGeometry(bounds);
        } else if (client.Visible) {
            window->ManualFloat(bounds);
            window->SetShown(true);
        } else {
            window->SetShown(false);
            window->ManualFloat(bounds);
        }
        TBaseToolWindowForm::ClearIndustryHarmonyItems(window);
        if (dockHost) {
            if (window->HostDockSite() != dockHost) {
                // Docking must not make the host's size its height to restore.
                dockHost->SetOnResizeAttached(false);
                const auto reattach = qScopeGuard([dockHost] { dockHost->SetOnResizeAttached(true); });
                window->ManualDock(dockHost);
            }
            window->SetShown(true);
        } else {
            window->SetMinimized(client.Minimized);
        }
        TBaseToolWindowForm::ReloadIndustryHarmonyItems(window);
    }
}

} // namespace

namespace {

// Where each group of a parse list is and which windows it has, so that adding a
// section costs the same however many came before.
class TParseListIndex
{
public:
    explicit TParseListIndex(const TDesktopParseList &list)
    {
        for (qsizetype g = 0; g < list.size(); ++g) {
            if (!m_groups.contains(list.at(g).HostName))
                m_groups.insert(list.at(g).HostName, g);
            for (const TClientObject &client : list.at(g).Clients)
                m_clients.insert({g, client.Name});
        }
    }

    void add(TDesktopParseList &list, const QString &hostName, const TClientObject &client, bool parentVisible,
             bool parentMinimized)
    {
        auto group = m_groups.constFind(hostName);
        if (group == m_groups.cend()) {
            group = m_groups.insert(hostName, list.size());
            list.append(TDesktopParseObject{nullptr, hostName, {}, parentVisible, parentMinimized});
        }
        const qsizetype before = m_clients.size();
        m_clients.insert({*group, client.Name});
        if (m_clients.size() != before)
            list[*group].Clients.append(client);
    }

private:
    QHash<QString, qsizetype> m_groups;
    // (group, window name) of every window added.
    QSet<std::pair<qsizetype, QString>> m_clients;
};

} // namespace

void AddParsedSection(TDesktopParseList &list, const QString &hostName, const TClientObject &client,
                      bool parentVisible, bool parentMinimized)
{
    TParseListIndex(list).add(list, hostName, client, parentVisible, parentMinimized);
}

void ParseDesktopFile(TDesktopParseList &list, const QString &path)
{
    const TDesktopIni ini = TDesktopIni::ReadFile(path);
    TParseListIndex index(list);
    for (const QString &section : ini.SectionNames()) {
        const qsizetype at = section.indexOf(QLatin1Char('@'));
        TClientObject client;
        client.Name = at < 0 ? section : section.left(at);
        const QString hostName = at < 0 ? QString() : section.mid(at + 1);
        client.Left = leftFromDistance(ini.ReadInteger(section, QStringLiteral("Left"), 0));
        client.Top = ini.ReadInteger(section, QStringLiteral("Top"), 0);
        client.Width = ini.ReadInteger(section, QStringLiteral("Width"), 150);
        client.Height = ini.ReadInteger(section, QStringLiteral("Height"), 100);
        client.Visible = ini.ReadBool(section, QStringLiteral("Visible"), true);
        client.Minimized = ini.ReadBool(section, QStringLiteral("Minimized"), false);
        index.add(list, hostName, client, ini.ReadBool(section, QStringLiteral("ParentVisible"), false),
                  ini.ReadBool(section, QStringLiteral("ParentMinimized"), false));
    }
}

void FloatAllToolWindows()
{
    const QList<TBaseToolWindowForm *> windows = TBaseToolWindowForm::GetToolWindowList();
    for (TBaseToolWindowForm *window : windows) {
        window->SetShown(false);
        if (window->IsDocked())
            window->ManualFloat(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
    }
    const QList<TBaseToolWindowForm *> remaining = TBaseToolWindowForm::GetToolWindowList();
    for (auto it = remaining.crbegin(); it != remaining.crend(); ++it) {
        if (auto *host = qobject_cast<TTabHostForm *>(*it))
            host->Release();
    }
}

void LoadDesktop(const QString &path)
{
    DesktopLoading = true;
    const auto done = qScopeGuard([] { DesktopLoading = false; });
    // The file is read before anything changes, so that a file that cannot be read
    // leaves the windows as they are.
    TDesktopParseList list;
    ParseDesktopFile(list, path);
    FloatAllToolWindows();
    for (TDesktopParseObject &group : list)
        ApplyParseObject(group);
}

void SaveDesktop(const QString &path)
{
    TDesktopIni ini;
    const qint64 workEnd = workAreaEnd();
    // The windows of a tab host are written together, in the order of its tabs, where the
    // first of them comes in the list: the loader docks them in file order, and so gives
    // the tabs back their order.
    QList<TDockingForm *> forms;
    QSet<const TTabHostForm *> hostsWritten;
    for (TBaseToolWindowForm *window : TBaseToolWindowForm::GetToolWindowList()) {
        auto *form = qobject_cast<TDockingForm *>(window);
        if (!form)
            continue;
        const TTabHostForm *host = form->HostDockSite();
        if (!host) {
            forms.append(form);
        } else if (!hostsWritten.contains(host)) {
            hostsWritten.insert(host);
            for (TBaseToolWindowForm *docked : host->DockedWindows()) {
                if (auto *dockedForm = qobject_cast<TDockingForm *>(docked))
                    forms.append(dockedForm);
            }
        }
    }
    for (TDockingForm *form : std::as_const(forms)) {
        const TBaseToolWindowForm *placed = form;
        QString section = form->objectName();
        if (TTabHostForm *host = form->HostDockSite()) {
            section += QLatin1Char('@') + host->objectName();
            ini.WriteBool(section, QStringLiteral("ParentVisible"), host->IsShown());
            ini.WriteBool(section, QStringLiteral("ParentMinimized"), host->Minimized());
            ini.WriteInteger(section, QStringLiteral("Height"), host->Minimized() ? host->RestoreHeight() : host->height());
            placed = host;
        } else {
            ini.WriteBool(section, QStringLiteral("Minimized"), form->Minimized());
            ini.WriteInteger(section, QStringLiteral("Height"), form->Minimized() ? form->CreatedHeight() : form->height());
        }
        ini.WriteInteger(section, QStringLiteral("Left"), int(workEnd - placed->x()));
        ini.WriteInteger(section, QStringLiteral("Top"), placed->y());
        ini.WriteInteger(section, QStringLiteral("Width"), placed->width());
        ini.WriteBool(section, QStringLiteral("Visible"), placed->IsShown());
    }
    ini.WriteFile(path);
}

void CreateDesktopFromResource(int id, QString &path)
{
    QFile resource(QStringLiteral(":/desktop/%1.dst").arg(id));
    if (!resource.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Resource %1 not found").arg(id));
    path = withDstExtension(path);
    TDesktopIni::WriteBytes(path, resource.readAll());
}

QString DesktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString DesktopFileForEditTab(int editTab)
{
    static const QString names[] = {OriginalDesktopFile, PrepareDesktopFile, ColorizeDesktopFile};
    if (editTab < 0 || editTab > 2)
        throw Exception(QStringLiteral("There is no edit tab %1.").arg(editTab));
    QString path = QDir(DesktopFolder()).filePath(names[editTab]);
    if (!QFile::exists(path))
        CreateDesktopFromResource(FirstDesktopResource + editTab, path);
    return path;
}
