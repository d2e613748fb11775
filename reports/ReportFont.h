#pragma once

#include <QFont>
#include <QString>

// A report font by the family the layout names and its height in layout pixels. The
// layout's Windows families map to metric-compatible free ones: Times New Roman to
// Liberation Serif, Arial to Liberation Sans, Verdana to DejaVu Sans. Pixel sizes,
// not point sizes: a point size would be scaled by the device resolution and then
// again by the painter's window.
QFont ReportFont(const QString &layoutFamily, int pixels, bool bold = false);
// The free family standing in for a layout family.
QString ReportFontFamily(const QString &layoutFamily);
