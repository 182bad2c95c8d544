// The primary screen's size in twips and the twips per pixel.
//
// Twips per pixel is 1440 / dpi, with the dpi that desktop toolkits read from the Xft.dpi
// resource when it is set, else 96, as Windows reports 15 twips per pixel at 100 % scaling.
//
// Implemented:
//  [X] screenWidthTwips, screenHeightTwips: the RandR primary monitor (or the whole screen).
//  [X] twipsPerPixelX, twipsPerPixelY: 1440 / Xft.dpi, 15 at the standard 96 dpi.
// Not implemented:
//  [ ] a dpi of each monitor: X11 has one for the whole screen.
#include "platform/x11/x11_screen.h"

#include "platform/platform.h"
#include "platform/x11/x11_session.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include <X11/extensions/Xrandr.h>

namespace x11 {
namespace {

struct MonitorsDeleter {
    void operator()(XRRMonitorInfo* monitors) const { XRRFreeMonitors(monitors); }
};

bool hasMonitorList(Display* display) {
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    return XRRQueryExtension(display, &eventBase, &errorBase) == True &&
           XRRQueryVersion(display, &major, &minor) != 0 && (major > 1 || minor >= 5);
}

double dotsPerInch(Display* display) {
    constexpr double standardDpi = 96.0;
    const char* value = XGetDefault(display, "Xft", "dpi");
    if (value == nullptr) {
        return standardDpi;
    }
    char* end = nullptr;
    const double dpi = std::strtod(value, &end);
    if (end == value || !std::isfinite(dpi) || dpi <= 0) {
        return standardDpi;
    }
    return dpi;
}

// The platform speaks single precision; a value too large for it becomes infinity instead of
// being converted with undefined behaviour, and the logic's arithmetic reports it.
float toSingle(double value) {
    constexpr double largest = std::numeric_limits<float>::max();
    if (std::abs(value) > largest) {
        return std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(value));
    }
    return static_cast<float>(value);
}

double twipsPerPixel() {
    return 1440.0 / dotsPerInch(session().display());
}

} // namespace

MonitorArea primaryMonitor(Display* display) {
    const Window root = XDefaultRootWindow(display);
    if (hasMonitorList(display)) {
        int count = 0;
        const std::unique_ptr<XRRMonitorInfo, MonitorsDeleter> monitors(
            XRRGetMonitors(display, root, True, &count));
        for (int i = 0; monitors && i < count; ++i) {
            const XRRMonitorInfo& monitor = monitors.get()[i];
            if (monitor.primary != 0) {
                return {monitor.x, monitor.y, monitor.width, monitor.height};
            }
        }
    }
    // The root window's own size follows RandR resizes, which Xlib's cached screen size does not.
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, root, &attributes) == 0) {
        return {0, 0, XDisplayWidth(display, XDefaultScreen(display)),
                XDisplayHeight(display, XDefaultScreen(display))};
    }
    return {0, 0, attributes.width, attributes.height};
}

} // namespace x11

namespace platform {

float screenWidthTwips() {
    return x11::toSingle(x11::primaryMonitor(x11::session().display()).width *
                         x11::twipsPerPixel());
}

float screenHeightTwips() {
    return x11::toSingle(x11::primaryMonitor(x11::session().display()).height *
                         x11::twipsPerPixel());
}

float twipsPerPixelX() {
    return x11::toSingle(x11::twipsPerPixel());
}

float twipsPerPixelY() {
    return x11::toSingle(x11::twipsPerPixel());
}

} // namespace platform
