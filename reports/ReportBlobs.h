#pragma once

#include "Color.h"

#include <QByteArray>
#include <QImage>

// A picture as the report datasets' blob fields hold it (BMP).
QByteArray BitmapBlob(const QImage &picture);
// A swatch: 8 x 8 pixels of one colour, which the reports stretch to their size.
QImage SolidSwatch(TColor colour);
