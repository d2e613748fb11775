#pragma once

#include "JpegCodec.h"
#include "QORImage.h"

#include <QImage>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Opening a picture file by its extension: image documents, JPEG through the program's
// own decoder, everything else through Qt's readers. The main window, the albums
// preview and the thumbnail workers share it.
namespace tw::document {

// The extensions of JPEG pictures, lower case without the dot.
const QStringList &jpegPictureSuffixes();

// What opening a file gives: the picture (Format_RGB32) and, for an image document,
// the document and, when asked for, the regions of its channels inside the picture
// (TRectCollection::regionInside), in the channels' order.
struct TLoadedPicture
{
    QImage bitmap;
    std::unique_ptr<TQORImage> document;
    std::vector<QRegion> areaRegions;
};

// Whether loadPicture builds a document's area regions, beside the decoding.
enum class TAreaRegions { Skip, Build };

// The whole picture. Only a regular file of at most kMaxPictureFileBytes is read; a
// picture over `pixelLimit` is refused from its header (EPictureTooLargeError). A
// document's own errors pass as they are; a picture no decoder makes sense of throws
// EPictureUnreadableError.
TLoadedPicture loadPicture(const QString &path, qint64 pixelLimit = kDefaultPixelLimit,
                           TAreaRegions regions = TAreaRegions::Skip);

// A picture decoded small: `image` still covers `atLeast` where the picture is larger
// (JPEG and documents at a reduced DCT scale, other formats through the reader's scaled
// size), `fullSize` is the picture's own size. Same checks and errors as loadPicture.
struct TScaledPicture
{
    QImage image;
    QSize fullSize;
};
TScaledPicture loadPictureScaled(const QString &path, QSize atLeast, qint64 pixelLimit = kDefaultPixelLimit);

// The memory loadPictureScaled holds for the file at most, judged from its header alone
// (only that much of the file is read): the bytes it reads and what decoding them
// takes. A document counts its picture block only; a picture Qt's reader cannot decode
// small counts whole, in the reader's format and again as RGB32; one whose size the
// header does not give counts as the largest picture allowed. A file that will be
// refused costs nothing.
qint64 scaledLoadCost(const QString &path, QSize atLeast);

} // namespace tw::document
