// The primary monitor's cached area, and the primary screen's size in twips and the twips per
// pixel.
//
// Twips per pixel is 1440 / dpi, with the dpi that desktop toolkits read from the Xft.dpi
// resource when it is set, else 96, as Windows reports 15 twips per pixel at 100 % scaling.
//
// Implemented:
//  [X] screenWidthTwips, screenHeightTwips: the RandR primary monitor (or the whole screen); in
//      GNOME's Wayland session the primary monitor as mutter's screen cast has it.
//  [X] twipsPerPixelX, twipsPerPixelY: 1440 / Xft.dpi, 15 at the standard 96 dpi.
// Not implemented:
//  [ ] a dpi of each monitor: X11 has one for the whole screen.
#include "platform/x11/x11_screen.h"

#include "platform/platform.h"
#include "platform/x11/gnome_input.h"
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

// The primary monitor in the pixels the pointer calls speak: in GNOME's Wayland session those
// of mutter's screen cast, not Xwayland's, whose screen is the monitor's logical size on a
// fractionally scaled monitor (and with mutter's xwayland-native-scaling neither).
gnome::Size primarySize() {
    if (const gnome::Input* gnome = gnome::activeInput()) {
        return gnome->monitorSize();
    }
    const MonitorArea& area = session().primaryMonitor().area();
    return {area.width, area.height};
}

} // namespace

PrimaryMonitor::PrimaryMonitor(Display* display, EventHooks& hooks)
    : display_(display)
    , root_(XDefaultRootWindow(display)) {
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (XRRQueryExtension(display_, &randrEvents_, &errorBase) == True &&
        XRRQueryVersion(display_, &major, &minor) != 0) {
        const bool outputs = major > 1 || minor >= 2;
        monitorList_ = major > 1 || minor >= 5;
        XRRSelectInput(display_, root_,
                       RRScreenChangeNotifyMask |
                           (outputs ? RRCrtcChangeNotifyMask | RROutputChangeNotifyMask : 0));
    } else {
        randrEvents_ = -1;
    }
    // Resizes of the root window and changes of the monitor list come as its ConfigureNotify.
    // FLTK watches the root window's properties: its mask is added to, not replaced.
    XWindowAttributes attributes{};
    const long watched = XGetWindowAttributes(display_, root_, &attributes) != 0
                             ? attributes.your_event_mask
                             : NoEventMask;
    XSelectInput(display_, root_, watched | StructureNotifyMask);
    hooks.add([this](const XEvent& event) { handle(event); });
    refresh();
}

const MonitorArea& PrimaryMonitor::area() {
    // QueuedAlready only counts what Xlib holds: no I/O in the usual case of an empty queue.
    if (XEventsQueued(display_, QueuedAlready) > 0 && layoutChangeQueued()) {
        refresh();
    }
    return area_;
}

void PrimaryMonitor::handle(const XEvent& event) {
    if (!isLayoutChange(event)) {
        return;
    }
    // Keeps Xlib's own idea of the screen size current; other events it leaves alone. It takes
    // a pointer to a mutable event, which FLTK's is not.
    XEvent copy = event;
    XRRUpdateConfiguration(&copy);
    if (event.xany.serial > takenThrough_) {
        refresh();
    }
}

bool PrimaryMonitor::isLayoutChange(const XEvent& event) const {
    if (event.type == ConfigureNotify) {
        return event.xconfigure.window == root_;
    }
    return randrEvents_ >= 0 && (event.type == randrEvents_ + RRScreenChangeNotify ||
                                 event.type == randrEvents_ + RRNotify);
}

// Looks through the queue without taking anything from it: the predicate answers False for
// every event, and FLTK dispatches them all as usual later.
bool PrimaryMonitor::layoutChangeQueued() {
    struct Search {
        const PrimaryMonitor* monitor;
        unsigned long newest;
        bool found;
    } search{this, 0, false};
    XEvent unused{};
    XCheckIfEvent(
        display_, &unused,
        [](Display*, XEvent* event, XPointer data) -> Bool {
            // Xlib hands its predicate's data back as the char pointer it was given.
            auto& s = *reinterpret_cast<Search*>(data); // NOLINT(*-reinterpret-cast)
            if (s.monitor->isLayoutChange(*event)) {
                s.found = true;
                s.newest = std::max(s.newest, event->xany.serial);
            }
            return False;
        },
        reinterpret_cast<XPointer>(&search)); // NOLINT(*-reinterpret-cast)
    if (search.found) {
        takenThrough_ = std::max(takenThrough_, search.newest);
    }
    return search.found;
}

void PrimaryMonitor::refresh() {
    if (monitorList_) {
        int count = 0;
        const std::unique_ptr<XRRMonitorInfo, MonitorsDeleter> monitors(
            XRRGetMonitors(display_, root_, True, &count));
        for (int i = 0; monitors && i < count; ++i) {
            const XRRMonitorInfo& monitor = monitors.get()[i];
            if (monitor.primary != 0) {
                area_ = {monitor.x, monitor.y, monitor.width, monitor.height};
                return;
            }
        }
    }
    // The root window's own size follows RandR resizes, which Xlib's cached screen size does not.
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, root_, &attributes) == 0) {
        area_ = {0, 0, XDisplayWidth(display_, XDefaultScreen(display_)),
                 XDisplayHeight(display_, XDefaultScreen(display_))};
        return;
    }
    area_ = {0, 0, attributes.width, attributes.height};
}

} // namespace x11

namespace platform {

float screenWidthTwips() {
    return x11::toSingle(x11::primarySize().width * x11::twipsPerPixel());
}

float screenHeightTwips() {
    return x11::toSingle(x11::primarySize().height * x11::twipsPerPixel());
}

float twipsPerPixelX() {
    return x11::toSingle(x11::twipsPerPixel());
}

float twipsPerPixelY() {
    return x11::toSingle(x11::twipsPerPixel());
}

} // namespace platform
