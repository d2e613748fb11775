#include "CrtcGamma.h"

#include <algorithm>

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
        if (gamma && gamma->size == 256) {
            TGammaRamp ramp;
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
