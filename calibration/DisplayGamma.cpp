#include "DisplayGamma.h"

#include "MemoryDisplayGamma.h"
#include "X11DisplayGamma.h"

#include <QByteArray>

#include <cmath>
#include <cstdlib>

TDisplayGamma::~TDisplayGamma() = default;

namespace {

// The backend follows LUMETRA_DISPLAY_GAMMA: "memory" keeps the ramp in this process
// only (tests, and machines whose display must not be touched); anything else, or
// nothing, uses the X11 display named by DISPLAY through RandR.
std::unique_ptr<TDisplayGamma> makeDefaultDisplayGamma()
{
    if (qgetenv("LUMETRA_DISPLAY_GAMMA") == "memory")
        return std::make_unique<TMemoryDisplayGamma>();
    return std::make_unique<TX11DisplayGamma>();
}

std::unique_ptr<TDisplayGamma> &currentSlot()
{
    static std::unique_ptr<TDisplayGamma> display;
    return display;
}

} // namespace

TDisplayGamma &CurrentDisplayGamma()
{
    auto &slot = currentSlot();
    if (!slot)
        slot = makeDefaultDisplayGamma();
    return *slot;
}

std::unique_ptr<TDisplayGamma> SetDisplayGamma(std::unique_ptr<TDisplayGamma> display)
{
    auto previous = std::move(currentSlot());
    currentSlot() = std::move(display);
    return previous;
}

std::vector<std::uint16_t> ResampleChannel(const std::uint16_t *source, int sourceSize, int targetSize)
{
    if (sourceSize == targetSize)
        return std::vector<std::uint16_t>(source, source + sourceSize);
    std::vector<std::uint16_t> target(static_cast<std::size_t>(targetSize));
    if (sourceSize <= 0 || targetSize <= 0)
        return target;
    if (sourceSize == 1 || targetSize == 1) {
        std::fill(target.begin(), target.end(), source[0]);
        return target;
    }
    const double step = double(sourceSize - 1) / double(targetSize - 1);
    for (int k = 0; k < targetSize; ++k) {
        const double position = k * step;
        const int left = std::min(static_cast<int>(position), sourceSize - 1);
        const int right = std::min(left + 1, sourceSize - 1);
        const double fraction = position - left;
        const double value = source[left] + fraction * (double(source[right]) - double(source[left]));
        // Between two 16-bit words, so the rounded value always fits.
        target[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(std::lround(value));
    }
    return target;
}
