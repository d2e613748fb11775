#pragma once

#include <QObject>

class QWidget;

// Keeps the program's dialogs and message boxes with the program's own windows, on any
// window manager. Each one that shows belongs to (is transient for) the window it was
// opened from or, when that is a palette, the main window the palette belongs to: a
// manager that stacks a transient just above its own parent would otherwise put a
// dialog of one palette under the others. It asks to stay above no other program's
// windows, so it goes below a program the user activates and goes with the main
// window when that is minimized. Once on the screen it is raised above the palettes.
// When the dialog or palette the user was in closes, the window it belongs to gets the
// focus back, also where no window manager hands it on. A dialog opens tall enough for
// every line of its word-wrapped texts.
class TDialogStacking : public QObject
{
public:
    // Watches every window of the application while it lives.
    explicit TDialogStacking(QObject *parent = nullptr);
    ~TDialogStacking() override;

    // The window of the program a dialog opened from `from` belongs to: `from`'s window,
    // or the main window of the palette it is; the active window when `from` is none.
    static QWidget *OwningWindow(QWidget *from);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static bool isDialog(const QWidget *widget);
    // A dialog or a floating palette: a window that belongs to another.
    static bool belongsToAWindow(const QWidget *widget);
    static void fitWrappedTexts(QWidget *dialog);
    static void placeDialog(QWidget *dialog);
    static void handFocusBack(QWidget *window);
};
