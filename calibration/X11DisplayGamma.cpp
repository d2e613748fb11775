/*
 * Reads and writes the gamma ramp of one X11 CRTC through RandR. Each public call opens its own
 * connection, installs an error trap on it and finds the CRTC with findGammaCrtc before touching
 * gamma. The unique_ptr handles free the gamma, output info, screen resources and display in
 * reverse order when the call returns. Ramps are resampled between the fixed TGammaRamp channel
 * size and the CRTC's own size in both directions.
 */
#include "X11DisplayGamma.h"

#include "GammaRamp.h"
#include "X11ErrorTrap.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>
#include <optional>

namespace {

struct DisplayCloser
{
    void operator()(Display *display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

struct ResourcesFree
{
    void operator()(XRRScreenResources *resources) const { XRRFreeScreenResources(resources); }
};
struct OutputInfoFree
{
    void operator()(XRROutputInfo *info) const { XRRFreeOutputInfo(info); }
};
struct GammaFree
{
    void operator()(XRRCrtcGamma *gamma) const { XRRFreeGamma(gamma); }
};
using GammaHandle = std::unique_ptr<XRRCrtcGamma, GammaFree>;

struct CrtcGamma
{
    RRCrtc crtc = None;
    int size = 0;
};

std::optional<CrtcGamma> findGammaCrtc(Display *display)
{
    int eventBase = 0;
    int errorBase = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase))
        return std::nullopt;
    int major = 0;
    int minor = 0;
    if (!XRRQueryVersion(display, &major, &minor))
        return std::nullopt;
    // Per-CRTC gamma needs RandR 1.2. The primary-output query and XRRGetScreenResourcesCurrent
    // are used only from 1.3 on.
    if (major < 1 || (major == 1 && minor < 2))
        return std::nullopt;
    const bool atLeast13 = major > 1 || minor >= 3;

    const Window root = DefaultRootWindow(display);
    std::unique_ptr<XRRScreenResources, ResourcesFree> resources(
        atLeast13 ? XRRGetScreenResourcesCurrent(display, root) : XRRGetScreenResources(display, root));
    if (!resources)
        return std::nullopt;

    // An output that is not attached to any CRTC reports None, so the search moves on to the next
    // output.
    auto crtcOf = [&](RROutput output) -> RRCrtc {
        std::unique_ptr<XRROutputInfo, OutputInfoFree> info(XRRGetOutputInfo(display, resources.get(), output));
        return info ? info->crtc : None;
    };

    RRCrtc crtc = None;
    if (atLeast13) {
        const RROutput primary = XRRGetOutputPrimary(display, root);
        if (primary != None)
            crtc = crtcOf(primary);
    }
    // Runs only when the primary output gave no CRTC. It takes the first output that has one, in
    // the server's order.
    for (int i = 0; crtc == None && i < resources->noutput; ++i)
        crtc = crtcOf(resources->outputs[i]);
    if (crtc == None)
        return std::nullopt;

    const int size = XRRGetCrtcGammaSize(display, crtc);
    // A gamma size below 2 counts as no usable ramp, and the call fails as if no CRTC were found.
    if (size < 2)
        return std::nullopt;
    return CrtcGamma{crtc, size};
}

} // namespace

TX11DisplayGamma::TX11DisplayGamma(QByteArray displayName)
    : m_displayName(std::move(displayName))
{
}

namespace {
DisplayHandle openDisplay(const QByteArray &name)
{
    return DisplayHandle(XOpenDisplay(name.isEmpty() ? nullptr : name.constData()));
}
} // namespace

bool TX11DisplayGamma::isSupported()
{
    const DisplayHandle display = openDisplay(m_displayName);
    if (!display)
        return false;
    // The trap is declared after the display, so it is destroyed first: its destructor syncs on
    // the connection, which must still be open.
    TX11ErrorTrap trap(display.get());
    const auto crtc = findGammaCrtc(display.get());
    return crtc && !trap.failed();
}

bool TX11DisplayGamma::readRamp(TGammaRamp &ramp)
{
    const DisplayHandle display = openDisplay(m_displayName);
    if (!display)
        return false;
    TX11ErrorTrap trap(display.get());
    const auto crtc = findGammaCrtc(display.get());
    if (!crtc)
        return false;
    const GammaHandle gamma(XRRGetCrtcGamma(display.get(), crtc->crtc));
    // A size other than the one just queried would make the resampling read the wrong length, so
    // the read is refused.
    if (trap.failed() || !gamma || gamma->size != crtc->size)
        return false;
    const std::uint16_t *channels[3] = {gamma->red, gamma->green, gamma->blue};
    TGammaRamp result;
    for (int channel = TGammaRamp::Red; channel <= TGammaRamp::Blue; ++channel) {
        const auto words = ResampleChannel(channels[channel], gamma->size, TGammaRamp::ChannelSize);
        for (int i = 0; i < TGammaRamp::ChannelSize; ++i)
            result.at(channel, i) = words[static_cast<std::size_t>(i)];
    }
    // The caller's ramp is written only after all three channels are resampled, so it stays
    // untouched on every failure path.
    ramp = result;
    return true;
}

bool TX11DisplayGamma::writeRamp(const TGammaRamp &ramp)
{
    const DisplayHandle display = openDisplay(m_displayName);
    if (!display)
        return false;
    TX11ErrorTrap trap(display.get());
    const auto crtc = findGammaCrtc(display.get());
    if (!crtc)
        return false;
    // The arrays are allocated at the CRTC's own size, so the copy below fills exactly crtc->size
    // words per channel.
    const GammaHandle gamma(XRRAllocGamma(crtc->size));
    if (!gamma)
        return false;
    std::uint16_t *channels[3] = {gamma->red, gamma->green, gamma->blue};
    for (int channel = TGammaRamp::Red; channel <= TGammaRamp::Blue; ++channel) {
        // The words go out on the ramp's own 0..65025 scale, as every stored ramp expects.
        const auto words = ResampleChannel(&ramp.words[static_cast<std::size_t>(channel * TGammaRamp::ChannelSize)],
                                           TGammaRamp::ChannelSize, crtc->size);
        std::copy(words.begin(), words.end(), channels[channel]);
    }
    XRRSetCrtcGamma(display.get(), crtc->crtc, gamma.get());
    // failed() syncs, so an error the server raises for XRRSetCrtcGamma is known before this
    // returns.
    return !trap.failed();
}
