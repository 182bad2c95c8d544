// Pointer reads and moves with Xlib, left-button presses and releases with XTest.
//
// The program speaks pixels of the primary monitor with the origin at its top-left corner, as
// Windows does; the X server speaks root-window pixels. Each call translates by the primary
// monitor's position at that moment, so a monitor left of or above it gives negative values.
//
// Implemented:
//  [X] the offer: no Wayland sign, and XTest.
//  [X] the read: XQueryPointer, in the primary monitor's pixels; false off this X screen.
//  [X] the move: XWarpPointer, clamped to what the protocol carries.
//  [X] the clicks: XTest presses and releases of the button the pointer mapping makes primary,
//      the mapping read again after the server says it changed.
// Not implemented:
//  [ ] moves and clicks in a Wayland session: Xwayland would not pass them on (the Wayland
//      paths do them there).
#include "platform/linux/input/x11/x11_input.h"

#include "platform/linux/fltk_event_hooks.h"
#include "platform/linux/input/wayland_signs.h"
#include "platform/linux/input/x11/pointer_mapping.h"
#include "platform/linux/linux_screen.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <span>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace lnx::input::x11 {
namespace {

// The X protocol carries pointer coordinates as 16-bit numbers; anything beyond is clamped
// rather than wrapped around, and the server then keeps the pointer on the screen.
int toProtocolCoordinate(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

bool hasXTest(Display* display) {
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    return XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor) == True;
}

class X11Input final : public Input {
public:
    X11Input(Display* display, PrimaryMonitor& primary, EventHooks& events)
        : display_(display)
        , primary_(&primary) {
        // The server tells every client when the pointer mapping changes (a desktop's
        // left-handed setting switched on or off), so the mapping is read once and not on
        // every click.
        events.add([this](const XEvent& event) {
            if (event.type == MappingNotify && event.xmapping.request == MappingPointer) {
                primaryButton_ = 0;
            }
        });
    }

    bool cursorPosition(platform::Point& point) override {
        Window root = 0;
        Window child = 0;
        int rootX = 0;
        int rootY = 0;
        int windowX = 0;
        int windowY = 0;
        unsigned int buttons = 0;
        // False means the pointer is on another X screen: there is no position on ours to give.
        if (XQueryPointer(display_, XDefaultRootWindow(display_), &root, &child, &rootX, &rootY,
                          &windowX, &windowY, &buttons) == False) {
            return false;
        }
        const MonitorArea& primary = primary_->area();
        point = {rootX - primary.x, rootY - primary.y};
        return true;
    }

    bool moveCursor(std::int32_t x, std::int32_t y) override {
        const MonitorArea& primary = primary_->area();
        XWarpPointer(display_, None, XDefaultRootWindow(display_), 0, 0, 0, 0,
                     toProtocolCoordinate(std::int64_t{x} + primary.x),
                     toProtocolCoordinate(std::int64_t{y} + primary.y));
        XFlush(display_);
        return true;
    }

    // The program asks for a left click and means the primary button. XTest presses physical
    // buttons, which the server maps afterwards, so the button pressed is the one the user's
    // mapping turns into the primary one: the right one for a left-handed mouse.
    void setPrimaryButton(bool pressed) override {
        XTestFakeButtonEvent(display_, primaryButton(), pressed ? True : False, CurrentTime);
        XFlush(display_);
    }

    Size primaryMonitor() override {
        const MonitorArea& primary = primary_->area();
        return {primary.width, primary.height};
    }

private:
    unsigned int primaryButton() {
        if (primaryButton_ == 0) {
            std::array<unsigned char, 256> mapping{};
            const int count = XGetPointerMapping(display_, mapping.data(), mapping.size());
            primaryButton_ = physicalButtonFor(
                1, std::span(mapping).first(static_cast<std::size_t>(std::max(count, 0))));
        }
        return primaryButton_;
    }

    Display* display_;
    PrimaryMonitor* primary_;
    unsigned int primaryButton_ = 0; // 0: to be read
};

} // namespace

Offer offer(const Desktop& desktop) {
    if (waylandSign(desktop.display)) {
        return Offer::notHere();
    }
    if (!hasXTest(desktop.display)) {
        return Offer::failed("Verrimot cannot click on this X display: its X server has no XTest "
                             "extension, through which programs press the mouse buttons.");
    }
    return Offer::opened(
        std::make_unique<X11Input>(desktop.display, *desktop.primary, *desktop.events));
}

} // namespace lnx::input::x11
