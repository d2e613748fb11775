#pragma once

#include "Color.h"

#include <QString>

// The colours made current or applied, newest first, each with its caption (a code).
class TColorHistory
{
public:
    virtual ~TColorHistory() = default;

    // Puts the colour at the top: an entry of the same colour moves up with its
    // caption kept, else a new entry captioned with the colour's code is inserted.
    virtual void AddColor(TColor color) = 0;
    // The newest entry's caption becomes `code`, an exact code the caller holds.
    virtual void SetNewestCaption(const QString &code) = 0;

    virtual int Count() const = 0;
    virtual TColor ColorAt(int index) const = 0;
    virtual QString CaptionAt(int index) const = 0;
};
