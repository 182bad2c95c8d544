// One remote-desktop session on mutter's own D-Bus API, with a linked screen-cast session that
// records the primary monitor and sends the pointer's position as cursor metadata.
//
// mutter ends a session when the connection that created it goes, so the session lives on this
// object's connection for as long as the object does. Pointer moves and button presses are sent
// without waiting for mutter's answer; an error answer, mutter's Closed signal (the user stopped
// sharing from the top bar) or mutter leaving the bus make the session no longer live, and it
// stays so. What arrives on the bus is handled by dispatch(), which the owner calls when the
// connection's descriptor becomes readable.
#pragma once

#include "platform/linux/input/sd_bus.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lnx::input::gnome {

class RemoteDesktop {
public:
    // Whether mutter's RemoteDesktop and ScreenCast interfaces answer on this bus.
    static bool offeredOn(sd_bus* bus);

    // Opens and starts the sessions on bus and waits (briefly) for the screen-cast stream's
    // PipeWire node; throws OpenError if mutter refuses or does not answer.
    explicit RemoteDesktop(Bus bus);
    ~RemoteDesktop();
    RemoteDesktop(const RemoteDesktop&) = delete;
    RemoteDesktop& operator=(const RemoteDesktop&) = delete;
    RemoteDesktop(RemoteDesktop&&) = delete;
    RemoteDesktop& operator=(RemoteDesktop&&) = delete;

    // The PipeWire node that carries the primary monitor's stream.
    [[nodiscard]] std::uint32_t streamNode() const { return node_; }
    [[nodiscard]] bool live() const { return live_; }

    // Puts the pointer at (x, y) of the recorded monitor, in the stream's pixels.
    void movePointer(double x, double y);
    // Presses or releases the primary button.
    void setPrimaryButton(bool pressed);

    // The bus connection's descriptor: readable when something has arrived.
    [[nodiscard]] int descriptor() const;
    // Handles everything that has arrived on the bus, without blocking.
    void dispatch();

private:
    static int onClosed(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onStreamAdded(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onAnswer(sd_bus_message* message, void* self, sd_bus_error* error);

    void watchSignals();
    void waitForStreamNode();
    // After an asynchronous call was queued (result is sd-bus's): sends it out now.
    void sent(int result);

    Bus bus_;
    std::string session_;       // the remote-desktop session's object path
    std::string screenCast_;    // the linked screen-cast session's object path
    std::string stream_;        // the monitor stream's object path
    std::vector<Slot> watches_; // the signal matches, dropped before the connection
    std::uint32_t node_ = 0;
    bool live_ = true; // until mutter says otherwise; a constructor that throws leaves no object
};

} // namespace lnx::input::gnome
