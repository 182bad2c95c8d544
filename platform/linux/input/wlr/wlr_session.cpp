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

#include <memory>
#include <string>

#include <FL/Fl.H>

namespace lnx::input::wlr {
namespace {

// Linux's input event code of the left button: the virtual pointer takes evdev codes, and the
// compositor applies no left-handed swap to it, so it is the button clients take for primary.
constexpr std::uint32_t buttonLeft = 0x110;

// The connection's descriptor in FLTK's loop, for as long as it is worth watching: one that has
// hung up stays readable, and FLTK would call back without end.
class Watch {
public:
    Watch(int descriptor, void (*handler)(int, void*), void* data)
        : descriptor_(descriptor) {
        Fl::add_fd(descriptor_, FL_READ, handler, data);
    }
    ~Watch() { stop(); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    Watch(Watch&&) = delete;
    Watch& operator=(Watch&&) = delete;

    void stop() {
        if (descriptor_ >= 0) {
            Fl::remove_fd(descriptor_);
            descriptor_ = -1;
        }
    }

private:
    int descriptor_;
};

class WlrInput final : public Input {
public:
    explicit WlrInput(std::unique_ptr<WlrWayland> wayland)
        : wayland_(std::move(wayland))
        , watch_(wayland_->descriptor(), onReadable, this) {}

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
        wayland_->button(buttonLeft, pressed);
    }

    Size primaryMonitor() override { return wayland_->size(); }

    // sway tiles a new window below a full-screen one, and keeps it there whatever the window
    // asks; an override-redirect window it shows above everything, and gives it the keyboard.
    [[nodiscard]] bool boxesAboveFullScreen() const override { return true; }

private:
    static void onReadable(int, void* self) { static_cast<WlrInput*>(self)->dispatch(); }

    // What has arrived but not yet been handled is handled first, so that a move or the
    // compositor's going that came in just now counts.
    void dispatch() {
        wayland_->dispatch();
        if (!wayland_->current()) {
            watch_.stop();
        }
    }

    std::unique_ptr<WlrWayland> wayland_;
    Watch watch_;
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
