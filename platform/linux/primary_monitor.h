// The primary monitor, in root-window pixels: where the program's screen lies on the X screen.
//
// It is asked of the server once and then kept current by the notifications the server sends
// when the layout changes (RandR's screen, CRTC and output changes, and the ConfigureNotify of
// the root window that follows a resize or a change of the RandR 1.5 monitor list), so a
// pointer read costs the one round trip of the pointer query alone.
#pragma once

#include "platform/linux/fltk_event_hooks.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <X11/Xlib.h>

namespace lnx {

struct MonitorArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // RandR's name of the monitor (an atom), None for the whole screen: two monitors of the
    // same size at the same place are still two monitors.
    Atom name = None;
    bool operator==(const MonitorArea&) const = default;
};

class PrimaryMonitor {
public:
    // Asks for the layout notifications on the root window, reads the area and watches the
    // events through hooks, which must outlive it.
    PrimaryMonitor(Display* display, EventHooks& hooks);

    // The monitor RandR marks as primary; where none is marked (RandR has no primary until a
    // desktop tool sets one), the monitor at the root window's origin, or else the first RandR
    // lists: Windows' primary monitor is always the one at the origin, and the Windows build
    // under Wine clicks there too. The whole screen on a server without RandR 1.5. As of the
    // newest event the connection has read. A layout change can
    // sit in Xlib's queue, read in while a reply was awaited (the pointer's position, say), until
    // FLTK dispatches it after the running handler; such a change is taken at once.
    const MonitorArea& area();
    // The RandR monitor of that name (Xwayland names the one that shows a compositor's output
    // after the output), asked of the server now; nothing when there is none.
    std::optional<MonitorArea> named(std::string_view name);
    // A monitor's RandR name, empty for the whole screen.
    std::string nameOf(const MonitorArea& monitor);
    // How many layout changes have been taken in: a look at the monitors is due only when this
    // has changed.
    [[nodiscard]] std::uint64_t changes() const { return changes_; }

private:
    void handle(const XEvent& event);
    [[nodiscard]] bool isLayoutChange(const XEvent& event) const;
    bool layoutChangeQueued();
    void refresh();

    Display* display_;
    Window root_;
    int randrEvents_ = -1;     // RandR's first event code; -1 without RandR
    bool monitorList_ = false; // RandR 1.5: monitors, one of them maybe marked primary
    // The newest layout change already taken from the queue, by its request serial, so that
    // its dispatch later does not ask again.
    unsigned long takenThrough_ = 0;
    std::uint64_t changes_ = 0;
    MonitorArea area_;
};

// The X monitor the boxes open on: the one that shows the output the input path works on, else
// the primary monitor.

} // namespace lnx
