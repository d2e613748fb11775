#pragma once

#include <QPageLayout>
#include <QSize>

#include <functional>

class QPagedPaintDevice;
class QPainter;

// Paints `pages` Letter pages on a printer or PDF writer, each with the painter's
// window set to the whole sheet in layout pixels (`layout`, 96 per inch).
void PaintReportPages(QPagedPaintDevice &device, QPageLayout::Orientation orientation, QSize layout, int pages,
                      const std::function<void(QPainter &, int page)> &paintPage);
