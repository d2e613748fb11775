#include "QORShellViewerImpl.h"

#include "DocumentError.h"
#include "FitRectangle.h"
#include "QORImage.h"

#include <algorithm>

QImage TQORShellViewerImpl::Extract() const
{
    if (m_size.width() <= 0 || m_size.height() <= 0)
        throw EQORImageError(QStringLiteral("The thumbnail size must be positive."));
    // Only the picture is drawn: the areas are not read at all.
    TQORImage image;
    image.LoadPictureFromFile(m_path);
    if (image.GetEmpty())
        throw EQORImageError(QStringLiteral("The document has no picture."));

    const tw::ExclusiveRect fit = FitRectangle({0, 0, m_size.width(), m_size.height()}, image.GetWidth(),
                                               image.GetHeight());
    // A very long picture may fit to less than a pixel across.
    const QSize size(std::max(1, fit.right - fit.left), std::max(1, fit.bottom - fit.top));
    // libjpeg scales the DCT down to the nearest size still covering the thumbnail, so
    // only that much of the picture is ever decoded; a smooth scale does the rest.
    const QImage decoded = image.data().GetImage().thumbnail(size);
    if (decoded.size() == size)
        return decoded;
    return decoded.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
