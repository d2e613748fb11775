#pragma once

#include "CodeScreenColor.h"

#include <QImage>
#include <QString>
#include <QStringList>

// What the colour lists share when they show a QOR Code as a swatch.

// The out-of-gamut mark, 16 x 16 on transparent.
const QImage &OutOfGamutGlyph();

// "%s" placeholders of a string-table text filled in order; inserted texts are not
// scanned again.
QString FormatStr(const QString &format, const QStringList &args);
