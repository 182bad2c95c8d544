// Pointer reads and moves with Xlib, left-button presses and releases with XTest.
//
// The program speaks pixels of the primary monitor with the origin at its top-left corner, as
// Windows does; the X server speaks root-window pixels. Each call translates by the primary
// monitor's position at that moment, so a monitor left of or above it gives negative values.
//
// Implemented:
//  [X] GetCursorPos: XQueryPointer, in the primary monitor's pixels; false off this X screen.
//  [X] SetCursorPos: XWarpPointer, clamped to what the protocol carries.
//  [X] mouse_event: XTest presses and releases of the button the pointer mapping makes primary.
//  [X] in GNOME's Wayland session, all three through mutter's remote-desktop API instead
//      (gnome_input.h).
// Not implemented:
//  [ ] moves and clicks in any other Wayland session: Xwayland would not pass them on, so the
//      program refuses such a session before it starts.
#include "platform/platform.h"
#include "platform/x11/gnome_input.h"
#include "platform/x11/x11_screen.h"
#include "platform/x11/x11_session.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

// The X protocol carries pointer coordinates as 16-bit numbers; anything beyond is clamped
// rather than wrapped around, and the server then keeps the pointer on the screen.
int toProtocolCoordinate(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

} // namespace

namespace platform {

bool GetCursorPos(Point& point) {
    if (gnome::Input* gnome = gnome::activeInput()) {
        return gnome->cursorPosition(point);
    }
    Display* display = x11::session().display();
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int buttons = 0;
    // False means the pointer is on another X screen: there is no position on ours to give.
    if (XQueryPointer(display, XDefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX,
                      &windowY, &buttons) == False) {
        return false;
    }
    const x11::MonitorArea primary = x11::session().primaryMonitor().area();
    point = {rootX - primary.x, rootY - primary.y};
    return true;
}

bool SetCursorPos(std::int32_t x, std::int32_t y) {
    if (gnome::Input* gnome = gnome::activeInput()) {
        return gnome->moveCursor(x, y);
    }
    Display* display = x11::session().display();
    const x11::MonitorArea primary = x11::session().primaryMonitor().area();
    XWarpPointer(display, None, XDefaultRootWindow(display), 0, 0, 0, 0,
                 toProtocolCoordinate(std::int64_t{x} + primary.x),
                 toProtocolCoordinate(std::int64_t{y} + primary.y));
    XFlush(display);
    return true;
}

// The program asks for a left click and means the primary button. XTest presses physical
// buttons, which the server maps afterwards, so the button pressed is the one the user's mapping
// turns into the primary one: the right one for a left-handed mouse. Without XTest there is no
// way to click; the events are lost without a report, as a refused Windows input event is.
void mouse_event(std::uint32_t flags, std::int32_t, std::int32_t, std::uint32_t, std::uintptr_t) {
    if (gnome::Input* gnome = gnome::activeInput()) {
        if ((flags & MouseEventLeftDown) != 0) {
            gnome->setPrimaryButton(true);
        }
        if ((flags & MouseEventLeftUp) != 0) {
            gnome->setPrimaryButton(false);
        }
        return;
    }
    x11::Session& session = x11::session();
    if (!session.hasXTest()) {
        return;
    }
    Display* display = session.display();
    const unsigned int button = session.primaryButton();
    if ((flags & MouseEventLeftDown) != 0) {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
    }
    if ((flags & MouseEventLeftUp) != 0) {
        XTestFakeButtonEvent(display, button, False, CurrentTime);
    }
    XFlush(display);
}

} // namespace platform
