#pragma once

#include <QObject>

class QWidget;

// Keeps modal dialogs and message boxes above the program's stay-on-top tool windows.
// The window manager stacks a window that asks to stay on top above every other one, so
// a dialog without that wish opens underneath the palettes, and a dialog that opens
// while a palette has the focus may be placed under it. Each modal window that shows
// is raised once it is on the screen; while a stay-on-top tool window shows it asks to
// stay on top too and belongs to the whole program (until it hides), otherwise it belongs
// to its owner or the active window.
class TDialogStacking : public QObject
{
public:
    // Watches every window of the application while it lives.
    explicit TDialogStacking(QObject *parent = nullptr);
    ~TDialogStacking() override;

    // Whether a tool window that stays on top shows, other than `except`.
    static bool StayOnTopToolWindowShows(const QWidget *except);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void placeModal(QWidget *modal);
    // Takes back the stay-on-top wish placeModal added.
    static void dropAddedOnTop(QWidget *modal);
};
