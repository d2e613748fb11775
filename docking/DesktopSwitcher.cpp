/*
 * Tracks which edit tab's layout is loaded and saves or loads the layout files when the tab
 * changes or the palettes are hidden or shown. TogglePalettes reloads through SwitchDesktop, so
 * the save rules for switching apply there too.
 */
#include "DesktopSwitcher.h"

#include "BaseToolWindowForm.h"
#include "Desktops.h"
#include "Exception.h"

#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <QWidget>

namespace {

QString desktopFile(int mode)
{
    static const QString names[] = {OriginalDesktopFile, PrepareDesktopFile, ColorizeDesktopFile};
    // Only tabs 0 to 2 have a layout file.
    if (mode < 0 || mode > 2)
        throw Exception(QStringLiteral("There is no edit tab %1.").arg(mode));
    return QDir(DesktopFolder()).filePath(names[mode]);
}

// The tool window that holds the keyboard, or none.
TBaseToolWindowForm *activeToolWindow()
{
    QWidget *active = QApplication::activeWindow();
    for (QWidget *w = active; w; w = w->parentWidget()) {
        if (auto *form = qobject_cast<TBaseToolWindowForm *>(w))
            return form;
    }
    return nullptr;
}

bool canTakeFocus(const QWidget *w)
{
    return w && w->isVisible() && w->isEnabled();
}

} // namespace

void TDesktopSwitcher::save(int mode) const
{
    QDir().mkpath(DesktopFolder());
    SaveDesktop(desktopFile(mode));
}

void TDesktopSwitcher::SwitchDesktop(int mode)
{
    if (mode == FDesktopMode)
        return;
    if (!FFirstDesktopSwitch)
        save(FDesktopMode);
    FFirstDesktopSwitch = false;
    // FDesktopMode changes only after LoadDesktop returns, so a load that throws leaves the old
    // mode.
    LoadDesktop(DesktopFileForEditTab(mode));
    FDesktopMode = mode;
}

void TDesktopSwitcher::TogglePalettes(int currentMode, QWidget *mainWindow)
{
    if (!FPalettesHidden) {
        save(currentMode);
        FActiveToolWindow = activeToolWindow();
        TBaseToolWindowForm::SaveVisibleWindows();
        FPalettesHidden = true;
        return;
    }
    FPalettesHidden = false;
    {
        // Setting the mode to a different value keeps SwitchDesktop from returning early, and the
        // flag stops it from saving. For example, currentMode 0 sets FDesktopMode to 1. The guard
        // clears the flag even if the load throws.
        FFirstDesktopSwitch = true;
        const auto back = qScopeGuard([this] { FFirstDesktopSwitch = false; });
        FDesktopMode = currentMode == 0 ? 1 : 0;
        SwitchDesktop(currentMode);
    }
    TBaseToolWindowForm *remembered = FActiveToolWindow;
    FActiveToolWindow = nullptr;
    // The QPointer is null if the remembered window was destroyed, so focus then goes to
    // mainWindow.
    if (canTakeFocus(remembered)) {
        remembered->activateWindow();
        remembered->setFocus(Qt::OtherFocusReason);
    } else if (canTakeFocus(mainWindow)) {
        mainWindow->activateWindow();
        mainWindow->setFocus(Qt::OtherFocusReason);
    }
}

void TDesktopSwitcher::SaveOnClose()
{
    if (!FPalettesHidden)
        save(FDesktopMode);
}
