// The X server's primary monitor, asked of the server once and kept current by its layout
// notifications (see primary_monitor.h).
#include "platform/linux/primary_monitor.h"

#include <algorithm>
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
