/*
 * Tells whether a painter's calls can be replaced by writing its image's pixels directly, and if
 * so gives the memory, the offset and the pixels it may change; any failed check gives no target.
 */
#include "RasterTarget.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <cmath>

bool PaintsPlainly(const QPainter &canvas)
{
    return !canvas.hasClipping() && canvas.opacity() == 1.0
           && canvas.compositionMode() == QPainter::CompositionMode_SourceOver;
}

std::optional<TRasterTarget> RasterTargetOf(const QPainter &canvas)
{
    QPaintEngine *engine = canvas.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !PaintsPlainly(canvas))
        return std::nullopt;
    QPaintDevice *device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return std::nullopt;
    auto *image = static_cast<QImage *>(device);
    // Only these two formats hold one 32-bit QRgb per pixel, as line() reads them.
    if ((image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)
        || !image->isDetached())
        return std::nullopt;
    const QTransform &transform = canvas.deviceTransform();
    // Only a move by whole pixels is allowed: a dx of 3.5 would put the painter's (0, 0) between
    // pixels, which direct writes cannot match.
    if (transform.type() > QTransform::TxTranslate || transform.dx() != std::floor(transform.dx())
        || transform.dy() != std::floor(transform.dy()))
        return std::nullopt;
    TRasterTarget target;
    // The image is not shared (checked above), so this does not copy it under the painter.
    target.bits = image->bits();
    target.bytesPerLine = image->bytesPerLine();
    target.origin = QPoint(int(transform.dx()), int(transform.dy()));
    target.clip = QRegion(image->rect());
    // An empty system clip means none is set, so the whole image stays writable.
    const QRegion system = engine->systemClip();
    if (!system.isEmpty())
        target.clip &= system;
    target.clipBounds = target.clip.boundingRect();
    return target;
}
