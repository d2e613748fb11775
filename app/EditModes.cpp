/*
 * Works out which pictures the edit modes keep when the mode changes, and which area lies under a
 * point of the viewer. ModeChangePictures first stores the viewer's picture into the mode being
 * left, then takes the picture to show from those updated copies. FindAreaAtViewPoint turns the
 * client point into one picture pixel and tests each area's region against it in turn.
 */
#include "EditModes.h"

#include "AreaOutline.h"
#include "ImageViewer.h"
#include "QORAreas.h"

#include <cmath>

TModePictures ModeChangePictures(TPictureHost::TEditMode from, TPictureHost::TEditMode to,
                                 const QImage &viewerPicture, const QImage &original, const QImage &prepare,
                                 const QImage &colorize)
{
    // Leaving Original passes the given Prepare and Colorize pictures through unchanged; the shown
    // picture stays null until the second switch picks it.
    TModePictures pictures{prepare, colorize, QImage()};
    switch (from) {
    case TPictureHost::emPrepare:
        pictures.prepare = viewerPicture;
        pictures.colorize = viewerPicture;
        break;
    case TPictureHost::emColorize:
        pictures.colorize = viewerPicture;
        break;
    case TPictureHost::emOriginal:
        break;
    }
    switch (to) {
    case TPictureHost::emOriginal:
        pictures.shown = original;
        break;
    case TPictureHost::emPrepare:
        pictures.shown = pictures.prepare;
        break;
    case TPictureHost::emColorize:
        pictures.shown = pictures.colorize;
        break;
    }
    return pictures;
}

TQORArea *FindAreaAtViewPoint(TQORAreas &areas, const TImageViewer &viewer, int x, int y, bool unlockedOnly)
{
    // The zoom is a percentage, so 200 becomes a scale of 2.0.
    const double scale = viewer.zoom() * 0.01;
    // A zero, negative, NaN or infinite scale maps no point, so no area is found.
    if (!(scale > 0) || !std::isfinite(scale))
        return nullptr;
    // The picture pixel the point shows: it lies in an area's display region exactly
    // when that pixel lies in the area, so no area is zoomed to answer.
    const QPoint pixel(TZoomedRegion::PictureCoordinate(x + viewer.GetOffsetX(), scale),
                       TZoomedRegion::PictureCoordinate(y + viewer.GetOffsetY(), scale));
    for (qsizetype i = 0; i < areas.Count(); ++i) {
        TQORArea &area = areas.GetItem(i);
        // Areas without rectangles are skipped, and with `unlockedOnly` a locked area is passed
        // over for a later one underneath.
        if (area.GetRectangles().Count() > 0 && TZoomedRegion::RegionContains(area.region(), pixel)
            && !(unlockedOnly && area.GetLocked()))
            return &area;
    }
    return nullptr;
}
