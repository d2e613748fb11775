#pragma once

#include "Color.h"

#include <QString>

// The colour chip showing the colour last chosen anywhere in the program.
class TColorPreview
{
public:
    virtual ~TColorPreview() = default;

    // Shows a colour with no code of its own (its code is derived).
    virtual void SetPreviewColor(TColor color) = 0;
    // Shows the colour of an exact code, with the out-of-gamut warning when it applies.
    virtual void SetPreviewCode(const QString &code) = 0;
    // Back to the plain swatch (the industry changed).
    virtual void ShowNoTexture() = 0;
};
