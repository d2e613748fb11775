/*
 * Sets up a margin-free Letter page, then passes each page to the callback with a painter whose
 * window maps layout pixels onto the whole device.
 */
#include "ReportPages.h"

#include "Exception.h"

#include <QPagedPaintDevice>
#include <QPainter>

void PaintReportPages(QPagedPaintDevice &device, QPageLayout::Orientation orientation, QSize layout, int pages,
                      const std::function<void(QPainter &, int page)> &paintPage)
{
    device.setPageSize(QPageSize(QPageSize::Letter));
    device.setPageOrientation(orientation);
    device.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&device);
    if (!painter.isActive())
        throw Exception(QStringLiteral("The page could not be drawn."));
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            device.newPage();
        // Each page starts from a clean transform, so a transform one page leaves on the painter
        // cannot shift the next.
        painter.resetTransform();
        painter.setViewport(0, 0, device.width(), device.height());
        painter.setWindow(0, 0, layout.width(), layout.height());
        paintPage(painter, page);
    }
}
