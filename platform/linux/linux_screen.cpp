// The primary screen's size in twips and the twips per pixel, and where the boxes open at what
// scale: from the backend's primary monitor (primary_monitor.h) and its input path.
//
// Twips per pixel is 1440 / dpi, with the dpi that desktop toolkits read from the Xft.dpi
// resource when it is set, else 96, as Windows reports 15 twips per pixel at 100 % scaling.
//
// Implemented:
//  [X] screenWidthTwips, screenHeightTwips: the primary monitor in the chosen input path's
//      pixels; on X11 the RandR primary monitor (without one, the monitor at the origin).
//  [X] twipsPerPixelX, twipsPerPixelY: 1440 / Xft.dpi, 15 at the standard 96 dpi.
// Not implemented:
//  [ ] a dpi of each monitor: X11 has one for the whole screen.
#include "platform/linux/linux_screen.h"

#include "platform/linux/linux_backend.h"
#include "platform/platform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace lnx {
namespace {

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
    return 1440.0 / dotsPerInch(backend().display());
}

// The primary monitor in the pixels the pointer calls speak, as the chosen input path has it:
// in a Wayland session those of the compositor's pointer, not Xwayland's, whose screen on a
// fractionally scaled monitor can be the logical size, the device pixels or neither.
input::Size primarySize() {
    return backend().input().primaryMonitor();
}

// GTK's integer scale of a session where the user set it for GTK programs by hand.
double gdkScale() {
    const char* value = std::getenv("GDK_SCALE"); // NOLINT(concurrency-mt-unsafe): one thread
    if (value == nullptr) {
        return 1.0;
    }
    char* end = nullptr;
    const long scale = std::strtol(value, &end, 10);
    return end != value && *end == '\0' && scale >= 1 && scale <= 4 ? static_cast<double>(scale)
                                                                    : 1.0;
}

} // namespace

MonitorArea boxMonitor() {
    Backend& current = backend();
    PrimaryMonitor& monitors = current.primaryMonitor();
    const std::string output = current.hasInput() ? current.input().boxesOutput() : std::string();
    if (!output.empty()) {
        if (const std::optional<MonitorArea> shown = monitors.named(output)) {
            return *shown;
        }
    }
    return monitors.area();
}

double desktopScale(const MonitorArea& monitor) {
    constexpr double standardDpi = 96.0;
    constexpr double largest = 4.0;
    const double x11 = std::max(dotsPerInch(backend().display()) / standardDpi, gdkScale());
    const double compositor = backend().hasInput()
                                  ? backend().input().xPixelsPerLogicalPixel(
                                        {backend().primaryMonitor().nameOf(monitor), monitor.width})
                                  : 1.0;
    const double scale = std::max(x11, std::isfinite(compositor) ? compositor : 1.0);
    return std::clamp(scale, 1.0, largest);
}

} // namespace lnx

namespace platform {

float screenWidthTwips() {
    return lnx::toSingle(lnx::primarySize().width * lnx::twipsPerPixel());
}

float screenHeightTwips() {
    return lnx::toSingle(lnx::primarySize().height * lnx::twipsPerPixel());
}

float twipsPerPixelX() {
    return lnx::toSingle(lnx::twipsPerPixel());
}

float twipsPerPixelY() {
    return lnx::toSingle(lnx::twipsPerPixel());
}

} // namespace platform
