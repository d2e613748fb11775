/*
 * Reads and writes the gamma of an X display's first CRTC straight through RandR, beside the
 * display layer under test, and builds a fixed night-light ramp. Each call opens its own
 * connection and frees the gamma, the screen resources and the connection before it returns.
 */
#include "CrtcGamma.h"

#include <algorithm>
#include <cstdint>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

std::optional<TGammaRamp> readCrtcGamma(const QByteArray &displayName)
{
    Display *display = XOpenDisplay(displayName.constData());
    if (!display)
        return std::nullopt;
    std::optional<TGammaRamp> result;
    XRRScreenResources *resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (resources && resources->ncrtc > 0) {
        XRRCrtcGamma *gamma = XRRGetCrtcGamma(display, resources->crtcs[0]);
        // Only a 256-entry gamma fills a ramp; any other size gives nullopt.
        if (gamma && gamma->size == 256) {
            TGammaRamp ramp;
            // Red, green and blue fill words 0 to 255, 256 to 511 and 512 to 767 in turn.
            std::copy(gamma->red, gamma->red + 256, ramp.words.begin());
            std::copy(gamma->green, gamma->green + 256, ramp.words.begin() + 256);
            std::copy(gamma->blue, gamma->blue + 256, ramp.words.begin() + 512);
            result = ramp;
        }
        if (gamma)
            XRRFreeGamma(gamma);
    }
    if (resources)
        XRRFreeScreenResources(resources);
    XCloseDisplay(display);
    return result;
}

bool writeCrtcGamma(const QByteArray &displayName, const TGammaRamp &ramp)
{
    Display *display = XOpenDisplay(displayName.constData());
    if (!display)
        return false;
    bool written = false;
    XRRScreenResources *resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    // A CRTC whose gamma size is not 256 is left untouched and the call returns false.
    if (resources && resources->ncrtc > 0 && XRRGetCrtcGammaSize(display, resources->crtcs[0]) == 256) {
        if (XRRCrtcGamma *gamma = XRRAllocGamma(256)) {
            std::copy(ramp.words.begin(), ramp.words.begin() + 256, gamma->red);
            std::copy(ramp.words.begin() + 256, ramp.words.begin() + 512, gamma->green);
            std::copy(ramp.words.begin() + 512, ramp.words.end(), gamma->blue);
            XRRSetCrtcGamma(display, resources->crtcs[0], gamma);
            // XSync makes the server apply the gamma before the connection closes, so a read right
            // after sees it.
            XSync(display, False);
            XRRFreeGamma(gamma);
            written = true;
        }
    }
    if (resources)
        XRRFreeScreenResources(resources);
    XCloseDisplay(display);
    return written;
}

TGammaRamp nightLightRamp()
{
    TGammaRamp ramp;
    for (int i = 0; i < TGammaRamp::ChannelSize; ++i) {
        ramp.at(TGammaRamp::Red, i) = std::uint16_t(i * 255);
        // Integer division truncates: at 255 red is 65025, green 52020 and blue 29261.
        ramp.at(TGammaRamp::Green, i) = std::uint16_t(i * 255 * 80 / 100);
        ramp.at(TGammaRamp::Blue, i) = std::uint16_t(i * 255 * 45 / 100);
    }
    return ramp;
}
