// The primary monitor's cached area, and the primary screen's size in twips and the twips per
// pixel.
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
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <X11/extensions/Xrandr.h>

namespace lnx {
namespace {

struct MonitorsDeleter {
    void operator()(XRRMonitorInfo* monitors) const { XRRFreeMonitors(monitors); }
};

// RandR 1.5's monitors, as the server has them now.
class MonitorList {
public:
    MonitorList(Display* display, Window root)
        : monitors_(XRRGetMonitors(display, root, True, &count_)) {}
    [[nodiscard]] std::span<const XRRMonitorInfo> all() const {
        return {monitors_.get(), monitors_ ? static_cast<std::size_t>(count_) : 0};
    }

private:
    int count_ = 0; // before monitors_, whose making sets it
    std::unique_ptr<XRRMonitorInfo, MonitorsDeleter> monitors_;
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

std::optional<MonitorArea> PrimaryMonitor::named(std::string_view name) {
    if (!monitorList_ || name.empty()) {
        return std::nullopt;
    }
    const Atom wanted = XInternAtom(display_, std::string(name).c_str(), True);
    if (wanted == None) {
        return std::nullopt; // no monitor was ever named so
    }
    const MonitorList monitors(display_, root_);
    const std::span<const XRRMonitorInfo> list = monitors.all();
    const auto found = std::ranges::find_if(
        list, [wanted](const XRRMonitorInfo& monitor) { return monitor.name == wanted; });
    if (found == list.end()) {
        return std::nullopt;
    }
    return MonitorArea{found->x, found->y, found->width, found->height, found->name};
}

std::string PrimaryMonitor::nameOf(const MonitorArea& monitor) {
    if (monitor.name == None) {
        return {};
    }
    const std::unique_ptr<char, decltype(&XFree)> name(XGetAtomName(display_, monitor.name), XFree);
    return name ? std::string(name.get()) : std::string();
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
    ++changes_;
    if (monitorList_) {
        const MonitorList monitors(display_, root_);
        const std::span<const XRRMonitorInfo> list = monitors.all();
        const auto marked = std::ranges::find_if(
            list, [](const XRRMonitorInfo& monitor) { return monitor.primary != 0; });
        const auto atOrigin = std::ranges::find_if(
            list, [](const XRRMonitorInfo& monitor) { return monitor.x == 0 && monitor.y == 0; });
        const auto chosen = marked != list.end()     ? marked
                            : atOrigin != list.end() ? atOrigin
                                                     : list.begin();
        if (chosen != list.end()) {
            area_ = {chosen->x, chosen->y, chosen->width, chosen->height, chosen->name};
            return;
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
