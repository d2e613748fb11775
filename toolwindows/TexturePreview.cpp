/*
 * Recolours a texture through TColorizer with the whole picture as the area. SetTexture converts
 * it to 32-bit RGB, builds the masks and runs the analysis once; when every mask alpha is 255 it
 * also stores each pixel's luminance, so Recolor becomes one table lookup per pixel. Otherwise
 * Recolor runs the full colorizer on a copy, and both paths, like RecolorOnce, drop the last
 * column and row.
 */
#include "TexturePreview.h"

#include <QRegion>

#include <algorithm>

// The masks and colorizer are left as they are; SetTexture rebuilds both before they are used
// again.
void TTexturePreview::Clear()
{
    m_texture = QImage();
    m_luminance.clear();
    m_result = QImage();
}

void TTexturePreview::SetTexture(const QImage &texture)
{
    Clear();
    if (texture.isNull())
        return;
    m_texture = texture.convertToFormat(QImage::Format_RGB32);
    const QRegion region(m_texture.rect());
    BuildAreaMask(m_masks, region, m_texture.width(), m_texture.height());
    // Each texture is analysed by a fresh colorizer.
    m_colorizer = TColorizer();
    m_colorizer.Analyze(region, m_texture, m_masks);
    // The fast pass holds only when no pixel is blended with the original.
    if (std::all_of(m_masks.alpha.begin(), m_masks.alpha.end(), [](std::uint8_t a) { return a == 255; })) {
        // The luminance buffer keeps the texture's full width as its stride, including the column
        // the result drops.
        m_luminance.resize(std::size_t(m_texture.width()) * std::size_t(m_texture.height()));
        std::uint8_t *out = m_luminance.data();
        for (int y = 0; y < m_texture.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(m_texture.constScanLine(y));
            for (int x = 0; x < m_texture.width(); ++x)
                *out++ = std::uint8_t(colorizeLuminance(qRed(line[x]), qGreen(line[x]), qBlue(line[x])));
        }
    }
}

QImage TTexturePreview::Recolor(TColor color)
{
    // The same size rule as RecolorOnce, so both paths return null for the same textures.
    if (m_texture.width() < 2 || m_texture.height() < 2)
        return {};
    if (m_luminance.empty()) {
        QImage target = m_texture.copy();
        m_colorizer.Recolor(m_texture, target, m_masks, color);
        return target.copy(0, 0, target.width() - 1, target.height() - 1);
    }
    const QSize size(m_texture.width() - 1, m_texture.height() - 1);
    // A result still held by its viewer is left to it.
    if (m_result.size() != size || !m_result.isDetached())
        m_result = QImage(size, QImage::Format_RGB32);
    // Maps each luminance 0 to 255 to the finished pixel for this colour.
    const std::array<std::uint32_t, 256> table = m_colorizer.RecolorTable(color);
    const std::size_t stride = std::size_t(m_texture.width());
    for (int y = 0; y < size.height(); ++y) {
        // Row y starts at y times the full width: for an 11-wide texture row 2 starts at 22, and
        // only its first 10 entries are read.
        const std::uint8_t *lum = m_luminance.data() + std::size_t(y) * stride;
        auto *dst = reinterpret_cast<QRgb *>(m_result.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            dst[x] = table[lum[x]];
    }
    // The returned image shares m_result's data, so the next call writes into the buffer again
    // only when no caller still holds it.
    return m_result;
}

QImage TTexturePreview::RecolorOnce(const QImage &texture, TColor color)
{
    const QImage original = texture.convertToFormat(QImage::Format_RGB32);
    if (original.width() < 2 || original.height() < 2)
        return {};
    const QRegion region(0, 0, original.width(), original.height());
    TAreaMasks masks;
    QImage target = original.copy();
    BuildAreaMask(masks, region, original.width(), original.height());
    TColorizer colorizer;
    colorizer.Analyze(region, original, masks);
    colorizer.Recolor(original, target, masks, color);
    return target.copy(0, 0, target.width() - 1, target.height() - 1);
}

TPreviewLayout PreviewLayout(QSize panel)
{
    TPreviewLayout layout;
    layout.shapeHeight = panel.height() / 2;
    // The swatch is centred; for a panel 100 high it is 80 high from y = 10, and the white band is
    // 50 high.
    const int w = int(panel.width() * 0.5882352941176471);
    const int h = int(panel.height() * 0.8);
    layout.swatch = QRect((panel.width() - w) / 2, (panel.height() - h) / 2, w, h);
    return layout;
}
