#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

// Where the colour grabber reads the screen: the pointer's position and the pixels of
// a rectangle of the desktop. Tests put a fake picture behind it.
class TScreenReader
{
public:
    virtual ~TScreenReader() = default;
    virtual QPoint cursorPos() const = 0;
    // The pixels of `rect` (global coordinates) of the screen under the pointer; a
    // null image when the screen cannot be read (no screen, or a desktop that refuses).
    virtual QImage grab(const QRect &rect) const = 0;
};

// The real screen, through Qt's screen grab.
class TQtScreenReader : public TScreenReader
{
public:
    QPoint cursorPos() const override;
    QImage grab(const QRect &rect) const override;
};
