#pragma once

#include "PictureLoader.h"

#include <QString>
#include <QStringList>

// The open dialog's filter in Qt's form ("Name (*.a *.b);;..."): every picture the
// program can open first, then the image documents, then one entry per picture format
// that QImageReader really reads here. Only the image documents when the reader knows
// no format.
QString GetOpenPictureFilter();

// The readable extensions as the albums window and the open check list them
// ("*.qor;*.png;...").
QString GetKnownImageExtensions();

// What the program can open, as lower-case extensions without the dot: "qor", the
// JPEG extensions (decoded by the program itself) and what QImageReader reads here. The
// open dialog offers these and opening accepts exactly these.
QStringList readablePictureSuffixes();

// The extensions of JPEG pictures, lower case without the dot.
using tw::document::jpegPictureSuffixes;

// Lets Qt's picture readers allocate what a picture within the program's pixel limit
// needs as RGB32. Qt's own limit is lower, and it holds for every reader in the
// process, the clipboard's included: set once at start-up.
void SetPictureReaderAllocationLimit();
