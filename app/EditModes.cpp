#include "EditModes.h"

#include "ImageViewer.h"
#include "QORAreas.h"

TModePictures ModeChangePictures(TPictureHost::TEditMode from, TPictureHost::TEditMode to,
                                 const QImage &viewerPicture, const QImage &original, const QImage &prepare,
                                 const QImage &colorize)
{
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
    const int offsetX = viewer.GetOffsetX(), offsetY = viewer.GetOffsetY();
    const double zoom = viewer.zoom();
    for (qsizetype i = 0; i < areas.Count(); ++i) {
        TQORArea &area = areas.GetItem(i);
        area.CalcDisplayRgn(offsetX, offsetY, zoom);
        if (area.displayRegion().contains(QPoint(x, y)) && !(unlockedOnly && area.GetLocked()))
            return &area;
    }
    return nullptr;
}
