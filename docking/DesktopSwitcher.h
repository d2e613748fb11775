#pragma once

#include <QPointer>

class QWidget;
class TBaseToolWindowForm;

// Which tool-window layout is loaded for which edit tab of the main window, and
// "Show/Hide All Palettes". Each edit tab has its own layout file; the layout of the
// tab being left is saved before the next one is loaded.
class TDesktopSwitcher
{
public:
    // The edit tab whose layout is loaded (FDesktopMode).
    int DesktopMode() const noexcept { return FDesktopMode; }
    // True until the first switch: the start-up layout is not saved over a tab's file.
    bool FirstDesktopSwitch() const noexcept { return FFirstDesktopSwitch; }
    bool PalettesHidden() const noexcept { return FPalettesHidden; }

    // Saves the loaded tab's layout (not before the first switch) and loads the layout
    // of `mode`, made from its built-in layout when its file does not exist.
    void SwitchDesktop(int mode);

    // Hiding saves the layout of `currentMode` and hides every shown tool window;
    // showing loads the layout of `currentMode` without saving and gives the focus back
    // to the tool window that had it, else to `mainWindow`.
    void TogglePalettes(int currentMode, QWidget *mainWindow);

    // Closing: the loaded tab's layout is saved, unless the palettes are hidden (the
    // file keeps the layout they had).
    void SaveOnClose();

private:
    void save(int mode) const;

    int FDesktopMode = 0;
    bool FFirstDesktopSwitch = true;
    bool FPalettesHidden = false;
    QPointer<TBaseToolWindowForm> FActiveToolWindow;
};
