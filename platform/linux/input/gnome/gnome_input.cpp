// GNOME's remote-desktop input, watched from FLTK's loop.
//
// One remote-desktop session, with the primary monitor's screen-cast stream for reading the
// pointer back, is opened before the program shows anything and kept until the process ends.
// Both connections are watched from FLTK's loop, so nothing runs while nothing arrives. Once
// mutter has closed the session, reads fail and clicks are dropped: the next tick finds the
// position gone and deactivates, as it does for a move.
//
// Implemented:
//  [X] the offer: a Wayland sign, and mutter's interfaces on the session bus.
//  [X] the pointer read, moved and clicked, each after handling what has arrived on both
//      connections; the monitor's size as the screen cast has it.
// Not implemented:
//  [ ] the xdg-desktop-portal's remote desktop: it asks the user's permission on every start.
#include "platform/linux/input/gnome/gnome_input.h"

#include "platform/linux/input/gnome/remote_desktop.h"
#include "platform/linux/input/pipewire_cursor_stream.h"
#include "platform/linux/input/sd_bus.h"
#include "platform/linux/input/wayland_signs.h"

#include <memory>
#include <string>

namespace lnx::input::gnome {
namespace {

class GnomeInput final : public Input {
public:
    explicit GnomeInput(std::unique_ptr<BusConnection> bus)
        : remote_(std::move(bus))
        , stream_(remote_.streamNode()) {
        remote_.bus().watch();
        stream_.watch();
    }

    bool cursorPosition(platform::Point& point) override {
        dispatch();
        if (!remote_.live()) {
            return false;
        }
        const auto position = stream_.position();
        if (!position) {
            return false;
        }
        point = {position->x, position->y};
        return true;
    }

    bool moveCursor(std::int32_t x, std::int32_t y) override {
        dispatch();
        if (!remote_.live()) {
            return false;
        }
        remote_.movePointer(x, y);
        return true;
    }

    void setPrimaryButton(bool pressed) override {
        dispatch();
        remote_.setPrimaryButton(pressed);
    }

    // The screen cast's pixels, which on a fractionally scaled monitor are its device pixels
    // while Xwayland's screen is its logical size.
    Size primaryMonitor() override { return stream_.size(); }

private:
    // What has arrived but not yet been handled (FLTK calls the watches only between events)
    // is handled first, so that a Closed or a move that came in just now counts.
    void dispatch() {
        remote_.bus().dispatch();
        stream_.dispatch();
    }

    RemoteDesktop remote_;
    CursorStream stream_;
};

} // namespace

Offer offer(const Desktop& desktop) {
    if (!waylandSign(desktop.display)) {
        return Offer::notHere();
    }
    std::unique_ptr<BusConnection> bus;
    try {
        bus = std::make_unique<BusConnection>();
    } catch (const OpenError&) {
        return Offer::notHere(); // no session bus: nothing there can be GNOME's
    }
    if (!RemoteDesktop::offeredOn(*bus)) {
        return Offer::notHere();
    }
    try {
        return Offer::opened(std::make_unique<GnomeInput>(std::move(bus)));
    } catch (const OpenError& error) {
        return Offer::failed(
            "Verrimot cannot use GNOME's remote desktop: " + std::string(error.what()) + ".");
    }
}

} // namespace lnx::input::gnome
