// The wlroots path opened: its Wayland connection (wlr_wayland.h), watched from FLTK's loop.
//
// Opened before the program shows anything and kept until the process ends. The compositor
// going away, the pointer seen on another output and a change of the output's layout all make
// the reads fail from then on (and the clicks are dropped once the connection is gone or the
// layout changed): the next tick deactivates, as for a move.
//
// Implemented:
//  [X] the pointer read, moved and clicked in the chosen output's device pixels, each after
//      handling what has arrived.
//  [X] a leave with the pointer seen nowhere else kept as the last position: a full-screen
//      player hiding the pointer makes the compositor say leave, then nothing until the user
//      moves it again.
#include "platform/linux/input/wlr/wlr_open.h"
#include "platform/linux/input/wlr/wlr_wayland.h"

#include <linux/input-event-codes.h>
#include <memory>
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

private:
    // What has arrived but not yet been handled is handled first, so that a move or the
    // compositor's going that came in just now counts.
    void dispatch() { wayland_->dispatch(); }

    std::unique_ptr<WlrWayland> wayland_;
};

} // namespace

Offer open() {
    try {
        return Offer::opened(std::make_unique<WlrInput>(std::make_unique<WlrWayland>()));
    } catch (const OpenError& error) {
        return Offer::failed("Verrimot cannot use the Wayland session's compositor: " +
                             std::string(error.what()) + ".");
    }
}

} // namespace lnx::input::wlr
