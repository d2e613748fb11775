#pragma once

#include "Regions.h"

#include <QFlags>
#include <Qt>

class QColor;
class QPainter;
class QRect;
class QString;

// -1, 0 or 1 comparing the whole parts (truncated toward zero) of a and b.
int CompareRounded(double a, double b) noexcept;

// Left/right and top/bottom swapped where a rectangle was drawn from the lower right
// to the upper left.
inline tw::ExclusiveRect NormalizeRect(const tw::ExclusiveRect &rect) noexcept
{
    return tw::normalized(rect);
}

// Text with a one-pixel shadow down and right: the shadow in `shadow` at (x + 1, y + 1)
// clipped to `rect` moved 2 right and 2 down, then the text in the painter's pen
// colour at (x, y) clipped to `rect`. (x, y) is the top left of the text cell, as GDI
// places text; the painter's pen, brush and clipping come back unchanged.
void DrawShadowText(QPainter &painter, const QRect &rect, int x, int y, const QColor &shadow,
                    const QString &text);

// Modifier keys and mouse buttons held during an input event.
enum class TShiftStateFlag : unsigned {
    ssShift = 0x1,
    ssAlt = 0x2,
    ssCtrl = 0x4,
    ssLeft = 0x8,
    ssRight = 0x10,
    ssMiddle = 0x20,
    ssDouble = 0x40,
};
Q_DECLARE_FLAGS(TShiftState, TShiftStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TShiftState)

TShiftState ShiftStateFromModifiers(Qt::KeyboardModifiers modifiers) noexcept;

// Shift, Ctrl and Alt as the keyboard holds them at the moment of the call, not as the
// last event reported them.
TShiftState GetShiftStateAsync();
