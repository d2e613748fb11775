#pragma once

#include <QImage>
#include <QSize>

// A picture for a report: `source` fitted into a white bitmap of `size` inside a
// one-pixel margin, keeping its proportions and centred on the axis with room to
// spare, then framed with a one-pixel grey line just outside it.
QImage FramedPicture(const QImage &source, QSize size);
