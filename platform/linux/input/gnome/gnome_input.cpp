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
//  [X] X pixels per logical pixel on the primary monitor, for the boxes: from the primary
//      logical monitor's scale (mutter's DisplayConfig, asked once), the cast's device pixels
//      and Xwayland's monitor.
// Not implemented:
//  [ ] the xdg-desktop-portal's remote desktop: it asks the user's permission on every start.
#include "platform/linux/input/gnome/gnome_input.h"

#include "platform/linux/input/gnome/remote_desktop.h"
#include "platform/linux/input/pipewire_cursor_stream.h"
#include "platform/linux/input/sd_bus.h"
#include "platform/linux/input/wayland_signs.h"
#include "platform/linux/linux_screen.h"

#include <cstdint>
#include <memory>
#include <string>

namespace lnx::input::gnome {
namespace {

// The scale of the primary logical monitor, as mutter's display settings have it; 1 when it
// cannot be read. Asked once: a change of it stops the screen cast (stream_layout.h), and with
// it the watch.
double primaryScale(BusConnection& bus) {
    try {
        const Message reply = bus.call(
            "mutter did not give its display settings", "org.gnome.Mutter.DisplayConfig",
            "/org/gnome/Mutter/DisplayConfig", "org.gnome.Mutter.DisplayConfig", "GetCurrentState");
        sd_bus_message* m = reply.get();
        std::uint32_t serial = 0;
        if (sd_bus_message_read(m, "u", &serial) < 0 ||
            sd_bus_message_skip(m, "a((ssss)a(siiddada{sv})a{sv})") < 0 ||
            sd_bus_message_enter_container(m, 'a', "(iiduba(ssss)a{sv})") < 0) {
            return 1.0;
        }
        while (sd_bus_message_enter_container(m, 'r', "iiduba(ssss)a{sv}") > 0) {
            std::int32_t x = 0;
            std::int32_t y = 0;
            double scale = 1.0;
            std::uint32_t transform = 0;
            int primary = 0;
            if (sd_bus_message_read(m, "iidub", &x, &y, &scale, &transform, &primary) < 0 ||
                sd_bus_message_skip(m, "a(ssss)a{sv}") < 0 ||
                sd_bus_message_exit_container(m) < 0) {
                return 1.0;
            }
            if (primary != 0) {
                return scale > 0 ? scale : 1.0;
            }
        }
    } catch (const OpenError&) {
        return 1.0; // the boxes at 100 %: nothing else depends on it
    }
    return 1.0;
}

class GnomeInput final : public Input {
public:
    GnomeInput(std::unique_ptr<BusConnection> bus, PrimaryMonitor& xPrimary)
        : scale_(primaryScale(*bus))
        , remote_(std::move(bus))
        , stream_(remote_.streamNode())
        , xPrimary_(&xPrimary) {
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

    // A logical pixel is scale device pixels of the cast; Xwayland's monitor may be the logical
    // size (the logical layout: mutter scales X clients itself), the device pixels (the
    // physical layout at an integer scale), or the logical size times the scale rounded up
    // (xwayland-native-scaling, always so on GNOME 51).
    double xPixelsPerLogicalPixel() override {
        const Size device = stream_.size();
        const int xWidth = xPrimary_->area().width;
        return device.width > 0 && xWidth > 0 ? xWidth * scale_ / device.width : 1.0;
    }

private:
    // What has arrived but not yet been handled (FLTK calls the watches only between events)
    // is handled first, so that a Closed or a move that came in just now counts.
    void dispatch() {
        remote_.bus().dispatch();
        stream_.dispatch();
    }

    double scale_; // the primary logical monitor's, when the session was opened
    RemoteDesktop remote_;
    CursorStream stream_;
    PrimaryMonitor* xPrimary_; // Xwayland's, where the boxes show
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
        return Offer::opened(std::make_unique<GnomeInput>(std::move(bus), *desktop.primary));
    } catch (const OpenError& error) {
        return Offer::failed(
            "Verrimot cannot use GNOME's remote desktop: " + std::string(error.what()) + ".");
    }
}

} // namespace lnx::input::gnome
