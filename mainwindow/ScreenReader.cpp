/*
 * Reads the pointer position and grabs desktop pixels from the screen under the pointer, else from
 * the primary one.
 */
#include "ScreenReader.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

QPoint TQtScreenReader::cursorPos() const
{
    return QCursor::pos();
}

QImage TQtScreenReader::grab(const QRect &rect) const
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QImage();
    // grabWindow takes screen-relative coordinates, so the global rectangle is shifted by the
    // screen's origin.
    const QPoint origin = screen->geometry().topLeft();
    return screen->grabWindow(0, rect.x() - origin.x(), rect.y() - origin.y(), rect.width(), rect.height()).toImage();
}
