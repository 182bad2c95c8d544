// One remote-desktop session on mutter's own D-Bus API, with a linked screen-cast session that
// records every monitor and sends the pointer's position as cursor metadata: on the primary
// monitor's stream the pointer is moved, and the streams together say where it is.
//
// mutter ends a session when the connection that created it goes, so the session lives on the
// owner's connection for as long as the object does. Pointer moves and button presses are sent
// without waiting for mutter's answer; an error answer, mutter's Closed signal (the user stopped
// sharing from the top bar) or mutter leaving the bus make the session no longer live, and it
// stays so, as does the bus connection failing. What arrives on the bus is handled by the bus
// connection's dispatch(), from FLTK's loop once the owner watches it.
#pragma once

#include "platform/linux/input/sd_bus.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lnx::input::gnome {

class RemoteDesktop {
public:
    // Whether mutter's RemoteDesktop and ScreenCast interfaces answer on this bus.
    static bool offeredOn(BusConnection& bus);

    // Opens and starts the sessions on bus, recording the monitors of connectors (the primary
    // one first), and waits (briefly) for the streams' PipeWire nodes; throws OpenError if mutter
    // refuses or does not answer.
    RemoteDesktop(BusConnection& bus, const std::vector<std::string>& connectors);
    ~RemoteDesktop();
    RemoteDesktop(const RemoteDesktop&) = delete;
    RemoteDesktop& operator=(const RemoteDesktop&) = delete;
    RemoteDesktop(RemoteDesktop&&) = delete;
    RemoteDesktop& operator=(RemoteDesktop&&) = delete;

    // The PipeWire nodes that carry the monitors' streams, in the order of the connectors.
    [[nodiscard]] std::vector<std::uint32_t> streamNodes() const;
    // Until mutter closes the session or the bus connection fails.
    [[nodiscard]] bool live() const { return live_ && bus_.live(); }

    // Puts the pointer at (x, y) of the primary monitor, in its stream's pixels.
    void movePointer(double x, double y);
    // Presses or releases the primary button.
    void setPrimaryButton(bool pressed);

private:
    static int onClosed(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onStreamAdded(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onAnswer(sd_bus_message* message, void* self, sd_bus_error* error);

    void watchSignals();
    void makePointer();
    // Sends a call on the session whose answer is only looked at for an error.
    template <class... Arguments>
    void notify(const char* member, const char* types, Arguments... arguments);

    struct Stream {
        std::string path; // the monitor stream's object path
        std::uint32_t node = 0;
    };

    BusConnection& bus_;
    std::string session_;    // the remote-desktop session's object path
    std::string screenCast_; // the linked screen-cast session's object path
    std::vector<Stream> streams_;
    std::vector<Slot> watches_; // the signal matches, dropped before the connection
    bool live_ = true; // until mutter says otherwise; a constructor that throws leaves no object
};

} // namespace lnx::input::gnome
