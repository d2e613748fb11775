#pragma once

#include "Color.h"

class TQORArea;

// The areas window's rows as the colour-list dialogs see them: a colour reaches a row's
// area through that window, which recolours the picture and records the colour.
class TAreaColorTarget
{
public:
    virtual ~TAreaColorTarget() = default;

    virtual int AreaItemCount() const = 0;
    // The area of row `index`; none when the row has none or `index` is out of range.
    virtual TQORArea *AreaOfItem(int index) const = 0;
    // Recolours the area of row `index` with `color` (clNone puts the photograph back);
    // the caller has stored the area's code and material name.
    virtual void ApplyColorToItem(int index, TColor color) = 0;
    // Draws the rows again.
    virtual void RepaintAreaList() = 0;
};
