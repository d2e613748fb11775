#include "FitRectangle.h"

#include "CheckedNumeric.h"

#include <cstdint>

tw::ExclusiveRect FitRectangle(const tw::ExclusiveRect &box, int width, int height)
{
    const std::int64_t bw = std::int64_t(box.right) - box.left;
    const std::int64_t bh = std::int64_t(box.bottom) - box.top;
    if (width <= 0 || height <= 0 || bw <= 0 || bh <= 0)
        return {box.left, box.top, box.left, box.top};
    // Extended precision, as the offsets were first computed; the offset is at most
    // half the box, so the truncation always fits.
    using Ext = long double;
    if (Ext(height) / Ext(bh) >= Ext(width) / Ext(bw)) {
        const Ext off = (Ext(bw) - Ext(bh) / Ext(height) * Ext(width)) / 2;
        const std::int64_t o = tw::checkedTrunc<std::int32_t>(double(off)).value_or(0);
        return {std::int32_t(box.left + o), box.top, std::int32_t(box.left + bh * width / height + o),
                std::int32_t(bh)};
    }
    const Ext off = (Ext(bh) - Ext(bw) / Ext(width) * Ext(height)) / 2;
    const std::int64_t o = tw::checkedTrunc<std::int32_t>(double(off)).value_or(0);
    return {box.left, std::int32_t(box.top + o), std::int32_t(box.left + bw),
            std::int32_t(box.top + bw * height / width + o)};
}
