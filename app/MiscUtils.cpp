/*
 * Small painting and input helpers: a comparison of the whole parts of two doubles, shadowed text
 * drawn twice under two clip rectangles, and conversion of Qt keyboard modifiers into the
 * program's shift-state flags, either from an event or polled from the keyboard.
 */
#include "MiscUtils.h"

#include <QColor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QRect>
#include <QString>

#include <cmath>

int CompareRounded(double a, double b) noexcept
{
    // Compared as doubles: no conversion to an integer type, so no value is out of range.
    const double ta = std::trunc(a);
    const double tb = std::trunc(b);
    if (ta == tb)
        return 0;
    // For 2.9 and 2.1 both truncate to 2 and the result is 0; for -0.5 and 0.5 both truncate to
    // zero, so they also compare equal.
    return ta < tb ? -1 : 1;
}

void DrawShadowText(QPainter &painter, const QRect &rect, int x, int y, const QColor &shadow,
                    const QString &text)
{
    painter.save();
    const QPen textPen = painter.pen();
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setBrush(Qt::NoBrush);
    // Qt's drawText places text on a baseline, so adding the ascent turns the top-left y into that
    // baseline.
    const int baseline = QFontMetrics(painter.font()).ascent();

    painter.setClipRect(rect.translated(2, 2));
    painter.setPen(shadow);
    painter.drawText(x + 1, y + 1 + baseline, text);

    painter.setClipRect(rect);
    painter.setPen(textPen);
    painter.drawText(x, y + baseline, text);
    painter.restore();
}

TShiftState ShiftStateFromModifiers(Qt::KeyboardModifiers modifiers) noexcept
{
    TShiftState state;
    if (modifiers.testFlag(Qt::ShiftModifier))
        state |= TShiftStateFlag::ssShift;
    if (modifiers.testFlag(Qt::ControlModifier))
        state |= TShiftStateFlag::ssCtrl;
    if (modifiers.testFlag(Qt::AltModifier))
        state |= TShiftStateFlag::ssAlt;
    return state;
}

TShiftState GetShiftStateAsync()
{
    return ShiftStateFromModifiers(QGuiApplication::queryKeyboardModifiers());
}
