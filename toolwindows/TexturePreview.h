#pragma once

#include "AreaMask.h"
#include "Color.h"
#include "Colorizer.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <vector>

// The colour chip's texture recoloured with a colour by the colorize engine, the whole
// texture being the area. The texture is studied once when it is set; each colour after
// that costs one pass over its pixels. The result drops the texture's last column and
// row, as the chip always showed it.
class TTexturePreview
{
public:
    void SetTexture(const QImage &texture);
    void Clear();
    bool HasTexture() const noexcept { return !m_texture.isNull(); }
    const QImage &Texture() const noexcept { return m_texture; }

    // The texture recoloured with `color`, one pixel narrower and lower than it; a null
    // image without a texture or for a texture of one pixel's width or height.
    QImage Recolor(TColor color);

    // The same work in the engine's own order for one colour: masks, analysis and
    // recolouring of a 24-bit copy, then the last column and row dropped.
    static QImage RecolorOnce(const QImage &texture, TColor color);

private:
    QImage m_texture;
    TAreaMasks m_masks;
    TColorizer m_colorizer;
    // Each pixel's luminance, when every pixel takes the recoloured value whole.
    std::vector<std::uint8_t> m_luminance;
    QImage m_result;
};

// Where the chip's swatch and texture go in a panel of that size, and how high the
// white band above the black one is.
struct TPreviewLayout
{
    QRect swatch;
    int shapeHeight = 0;
};
TPreviewLayout PreviewLayout(QSize panel);
