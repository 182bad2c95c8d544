// Pointer reads and moves with Xlib, left-button presses and releases with XTest.
//
// The program speaks pixels of the primary monitor with the origin at its top-left corner, as
// Windows does; the X server speaks root-window pixels. Each call translates by the primary
// monitor's position at that moment, so a monitor left of or above it gives negative values.
//
// The layout that counts is the one the program measured its click point in: the primary
// monitor (its place, its size, which monitor it is) when the program first asks for its size.
// Once the primary monitor is another, or has moved or changed its size (a new resolution, a
// monitor plugged in, another made the primary one), the click point is no particular spot of
// the screen any more: from then on there is no position to read, and nothing is placed, so
// the next tick says farewell instead of clicking at a stale point.
//
// Implemented:
//  [X] the offer: no Wayland sign, and XTest.
//  [X] the read: the position last asked of the server (XQueryPointer), asked again only after
//      the server recorded a motion (motion_record.h); in the primary monitor's pixels; false
//      off this X screen and once the measured layout has changed. It asks the X connections
//      nothing more: what the server reported before the tick's wake, the loop has handled.
//  [X] the move: XWarpPointer, clamped to what the protocol carries.
//  [X] the clicks: XTest presses and releases of the button the pointer mapping makes primary,
//      the mapping read again after the server says it changed; on a connection of their own,
//      a press sent with its release (fake_buttons.h), or on the program's where that
//      connection cannot be had.
// Not implemented:
//  [ ] moves and clicks in a Wayland session: Xwayland would not pass them on (the Wayland
//      paths do them there).
#include "platform/linux/input/x11/x11_input.h"

#include "platform/linux/fltk_event_hooks.h"
#include "platform/linux/input/wayland_signs.h"
#include "platform/linux/input/x11/fake_buttons.h"
#include "platform/linux/input/x11/motion_record.h"
#include "platform/linux/input/x11/pointer_mapping.h"
#include "platform/linux/primary_monitor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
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
        , primary_(&primary)
        , motions_(MotionRecord::open(display))
        , buttons_(FakeButtons::open(DisplayString(display))) {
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
        if (!layoutHolds()) {
            return false;
        }
        // Without the record of motions, every read asks the server.
        if (!motions_ || motions_->movedSinceAsked() || !rootPosition_) {
            rootPosition_ = queryPointer();
        }
        if (!rootPosition_) {
            return false;
        }
        const MonitorArea& primary = primary_->area();
        point = {rootPosition_->x - primary.x, rootPosition_->y - primary.y};
        return true;
    }

    bool moveCursor(std::int32_t x, std::int32_t y) override {
        if (!layoutHolds()) {
            return false;
        }
        const MonitorArea& primary = primary_->area();
        XWarpPointer(display_, None, XDefaultRootWindow(display_), 0, 0, 0, 0,
                     toProtocolCoordinate(std::int64_t{x} + primary.x),
                     toProtocolCoordinate(std::int64_t{y} + primary.y));
        XFlush(display_);
        // Where the warp put the pointer (the server keeps it on the screen) is asked at the
        // next read, behind the warp on the same connection.
        rootPosition_.reset();
        return true;
    }

    // The program asks for a left click and means the primary button. XTest presses physical
    // buttons, which the server maps afterwards, so the button pressed is the one the user's
    // mapping turns into the primary one: the right one for a left-handed mouse.
    void setPrimaryButton(bool pressed) override {
        if (!buttons_) {
            XTestFakeButtonEvent(display_, primaryButton(), pressed ? True : False, CurrentTime);
            XFlush(display_);
        } else if (pressed) {
            buttons_->press(primaryButton());
        } else {
            buttons_->release(primaryButton());
        }
    }

    Size primaryMonitor() override {
        const MonitorArea& primary = primary_->area();
        if (!measured_) {
            measured_ = primary;
        }
        return {primary.width, primary.height};
    }

private:
    struct RootPoint {
        int x = 0;
        int y = 0;
    };

    // Whether the primary monitor is still the one the program measured, where it was and of
    // the same size; a layout change that moved the pointer with it (a smaller screen keeps
    // the pointer on it) is part of this too.
    // A change the server announced before the tick's wake has been handled by then: the loop
    // handles the X connection before the timers (event_wait.h), and a request's reply that
    // brought one in made the loop take it in.
    bool layoutHolds() {
        const MonitorArea& primary = primary_->area();
        if (measured_ && !(primary == *measured_)) {
            changed_ = true;
        }
        return !changed_;
    }

    // Nothing when the pointer is on another X screen: there is no position on ours to give.
    std::optional<RootPoint> queryPointer() {
        Window root = 0;
        Window child = 0;
        RootPoint at;
        int windowX = 0;
        int windowY = 0;
        unsigned int buttons = 0;
        if (XQueryPointer(display_, XDefaultRootWindow(display_), &root, &child, &at.x, &at.y,
                          &windowX, &windowY, &buttons) == False) {
            return std::nullopt;
        }
        return at;
    }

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
    std::unique_ptr<MotionRecord> motions_; // nullptr: every read asks the server
    std::unique_ptr<FakeButtons> buttons_;  // nullptr: the clicks go on display_
    std::optional<RootPoint> rootPosition_; // as last asked of the server; nothing: ask
    std::optional<MonitorArea> measured_;   // the primary monitor the program measured
    bool changed_ = false;                  // the layout has changed since: for good
    unsigned int primaryButton_ = 0;        // 0: to be read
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
