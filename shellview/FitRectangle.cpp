#include "FitRectangle.h"

#include <cmath>
#include <cstdint>

namespace {

// Extended precision, as the offsets were first computed, and truncated in it: 32 / 60 * 45
// comes out just under 24, so a 45 x 60 picture in a 32-pixel box sits at 3, not 4.
// Rounding to double first would give 4. The offset is at most half the box, so it fits.
using Ext = long double;

std::int64_t truncOffset(Ext off) noexcept
{
    return std::int64_t(std::trunc(off));
}

} // namespace

tw::ExclusiveRect FitRectangle(const tw::ExclusiveRect &box, int width, int height)
{
    const std::int64_t bw = std::int64_t(box.right) - box.left;
    const std::int64_t bh = std::int64_t(box.bottom) - box.top;
    if (width <= 0 || height <= 0 || bw <= 0 || bh <= 0)
        return {box.left, box.top, box.left, box.top};
    if (Ext(height) / Ext(bh) >= Ext(width) / Ext(bw)) {
        const std::int64_t o = truncOffset((Ext(bw) - Ext(bh) / Ext(height) * Ext(width)) / 2);
        return {std::int32_t(box.left + o), box.top, std::int32_t(box.left + bh * width / height + o),
                std::int32_t(bh)};
    }
    const std::int64_t o = truncOffset((Ext(bh) - Ext(bw) / Ext(width) * Ext(height)) / 2);
    return {box.left, std::int32_t(box.top + o), std::int32_t(box.left + bw),
            std::int32_t(box.top + bw * height / width + o)};
}
