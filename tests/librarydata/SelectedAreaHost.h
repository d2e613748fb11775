#pragma once

#include "../libraries/PictureAreasHost.h"

namespace tw::test {

// A picture (or, with `image` false, none) whose areas window has one area selected.
class SelectedAreaHost : public PictureAreasHost
{
public:
    SelectedAreaHost()
        : PictureAreasHost(QImage(8, 8, QImage::Format_RGB32))
        , area(areas()->Add())
    {
    }
    TQORArea *GetSelectedArea() const override { return &area; }
    bool hasImage() const override { return image; }

    TQORArea &area;
    bool image = true;
};

} // namespace tw::test
