#pragma once

#include "PictureHost.h"

#include <QImage>

class TImageViewer;
class TQORAreas;

// The Prepare and Colorize pictures after a change of edit mode, and the picture the
// viewer shows then.
struct TModePictures
{
    QImage prepare;
    QImage colorize;
    QImage shown;
};

// Leaving Prepare keeps the viewer's picture as the Prepare picture and starts the
// Colorize picture from it; leaving Colorize keeps the viewer's picture as the
// Colorize picture; leaving Original keeps nothing. The viewer then shows the new
// mode's picture.
TModePictures ModeChangePictures(TPictureHost::TEditMode from, TPictureHost::TEditMode to,
                                 const QImage &viewerPicture, const QImage &original, const QImage &prepare,
                                 const QImage &colorize);

// The first area, in collection order, whose display region at the viewer's present
// zoom and scroll position contains the viewer's client point (x, y), skipping locked
// ones when `unlockedOnly`; none otherwise.
TQORArea *FindAreaAtViewPoint(TQORAreas &areas, const TImageViewer &viewer, int x, int y, bool unlockedOnly);
