// The sessions of wlroots compositors' input, watched from FLTK's loop: the compositor's Wayland
// display (wlr_wayland.h) for the moves, the clicks and where the pointer is.
//
// Opened before the program shows anything and kept until the process ends. The compositor
// going away, the pointer seen on another output, a change of the output's layout and the
// output's going (unplugged, turned off) all make the reads fail from then on (and the clicks
// are dropped): the next tick deactivates, as for a move, with the farewell on an output that
// remains.
//
// Implemented:
//  [X] the offer: a Wayland sign, then what the compositor announces (wlr_recognition.h).
//  [X] the pointer read, moved and clicked in the chosen output's device pixels, each after
//      handling what has arrived; a move's reading once the compositor has said where it put
//      the pointer.
//  [X] a leave with the pointer seen nowhere else kept as the last position: a full-screen
//      player hiding the pointer makes the compositor say leave, then nothing until the user
//      moves it again.
//  [X] the boxes on the chosen output (Xwayland names its monitors after the outputs), at that
//      output's scale; where it has gone, on the X server's primary monitor, at its own.
#include "platform/linux/input/wlr/wlr_input.h"

#include "platform/linux/input/wayland_outputs.h"
#include "platform/linux/input/wlr/wlr_recognition.h"
#include "platform/linux/input/wlr/wlr_wayland.h"

#include <linux/input-event-codes.h>
#include <memory>
#include <optional>
#include <string>

namespace lnx::input::wlr {
namespace {

class WlrInput final : public Input {
public:
    explicit WlrInput(std::unique_ptr<WlrWayland> wayland)
        : wayland_(std::move(wayland)) {
        wayland_->watch();
    }

    bool cursorPosition(platform::Point& point) override {
        dispatch();
        const auto position = wayland_->position();
        if (!position) {
            return false;
        }
        point = *position;
        return true;
    }

    bool moveCursor(std::int32_t x, std::int32_t y) override {
        dispatch();
        return wayland_->moveTo(x, y);
    }

    // Where the compositor said nothing of the move, the pointer is where it was put.
    bool placedPosition(platform::Point& point) override {
        wayland_->moveSettled();
        return cursorPosition(point);
    }

    void setPrimaryButton(bool pressed) override {
        dispatch();
        // The virtual pointer takes evdev codes; the compositor applies no left-handed swap to
        // it, so BTN_LEFT is the button clients take for the primary one.
        wayland_->button(BTN_LEFT, pressed);
    }

    Size primaryMonitor() override { return wayland_->size(); }

    // sway tiles a new window below a full-screen one, and keeps it there whatever the window
    // asks; an override-redirect window it shows above everything, and gives it the keyboard.
    [[nodiscard]] bool boxesAboveFullScreen() const override { return true; }

    [[nodiscard]] std::string boxesOutput() const override {
        return wayland_->outputThere() ? wayland_->outputName() : std::string();
    }

    // Where the compositor lets X clients draw in a scaled output's device pixels, Xwayland's
    // monitor is wider than the output's logical size; where it scales X clients itself (wlroots'
    // default), the two are the same and the boxes keep their size.
    double xPixelsPerLogicalPixel(const XMonitor& xMonitor) override {
        const std::optional<Size> logical = wayland_->logicalSizeOf(xMonitor.name);
        return input::xPixelsPerLogicalPixel(xMonitor, logical ? logical->width : 0);
    }

private:
    // What has arrived but not yet been handled is handled first, so that a move or the
    // compositor's going that came in just now counts.
    void dispatch() { wayland_->dispatch(); }

    std::unique_ptr<WlrWayland> wayland_;
};

} // namespace

Offer offer(const Desktop& desktop) {
    return offered(desktop, [] {
        try {
            return Offer::opened(std::make_unique<WlrInput>(std::make_unique<WlrWayland>()));
        } catch (const NoVideoOutput& error) {
            return Offer::failed(error.what());
        } catch (const OpenError& error) {
            return Offer::failed("Verrimot cannot use the Wayland session's compositor: " +
                                 std::string(error.what()) + ".");
        }
    });
}

Recognition recognise() {
    return seenInGlobals();
}

} // namespace lnx::input::wlr
