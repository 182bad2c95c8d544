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
#include "platform/linux/linux_screen.h"

#include <linux/input-event-codes.h>
#include <memory>
#include <string>

namespace lnx::input::wlr {
namespace {

class WlrInput final : public Input {
public:
    WlrInput(std::unique_ptr<WlrWayland> wayland, PrimaryMonitor& xPrimary)
        : wayland_(std::move(wayland))
        , xPrimary_(&xPrimary) {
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

    // Where the compositor lets X clients draw in a scaled output's device pixels, Xwayland's
    // monitor is wider than the output's logical size; where it scales X clients itself (wlroots'
    // default), the two are the same and the boxes keep their size.
    double xPixelsPerLogicalPixel() override {
        const Size logical = wayland_->logicalSize();
        const int xWidth = xPrimary_->area().width;
        return logical.width > 0 && xWidth > 0 ? static_cast<double>(xWidth) / logical.width : 1.0;
    }

private:
    // What has arrived but not yet been handled is handled first, so that a move or the
    // compositor's going that came in just now counts.
    void dispatch() { wayland_->dispatch(); }

    std::unique_ptr<WlrWayland> wayland_;
    PrimaryMonitor* xPrimary_; // Xwayland's, where the boxes show
};

} // namespace

Recognition openable() {
    return {Recognition::Answer::here};
}

Offer open(const Desktop& desktop) {
    try {
        return Offer::opened(
            std::make_unique<WlrInput>(std::make_unique<WlrWayland>(), *desktop.primary));
    } catch (const OpenError& error) {
        return Offer::failed("Verrimot cannot use the Wayland session's compositor: " +
                             std::string(error.what()) + ".");
    }
}

} // namespace lnx::input::wlr
