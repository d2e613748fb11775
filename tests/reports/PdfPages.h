#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

namespace tw::test {

// The number of pages of a PDF file (pdfinfo); -1 when it cannot be read.
int pdfPageCount(const QString &pdf);
// The first page's size in points (pdfinfo); empty when it cannot be read.
QSizeF pdfPageSize(const QString &pdf);
// The first page rasterised at `dpi` (pdftoppm); null when it cannot be.
QImage pdfFirstPage(const QString &pdf, int dpi);

} // namespace tw::test
