#pragma once

#include <QByteArray>
#include <QPoint>

// The user's hands on a test's X server: input sent through the server (XTest), as from
// the mouse and the keyboard, to whatever window the server hands it to.
class XUserInput
{
public:
    explicit XUserInput(const QByteArray &display);
    ~XUserInput();
    XUserInput(const XUserInput &) = delete;
    XUserInput &operator=(const XUserInput &) = delete;

    bool isOpen() const { return m_display != nullptr; }
    // A left click at a point of the screen.
    void click(QPoint global);
    // The left button pressed at `from`, moved through the middle to `to` and released
    // there (points of the screen).
    void drag(QPoint from, QPoint to);
    // The key of the keysym `key` pressed with Control held.
    void control(unsigned long key);
    // Processes every event but the user's input until the program has read what the
    // server sent it up to now: a change of a property of `window`, made after the input
    // above, comes to the program after it.
    bool waitUntilRead(unsigned long window);

private:
    struct _XDisplay *m_display;
    long m_mark = 0;
};
