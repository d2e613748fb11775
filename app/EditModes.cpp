#include "EditModes.h"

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
