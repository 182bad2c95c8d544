// Owning handles for sd-bus objects, for the input paths that talk to their compositor over
// the session bus.
#pragma once

#include "platform/linux/input/input.h"

#include <memory>
#include <string>
#include <systemd/sd-bus.h>

namespace lnx::input {

struct BusClose {
    // Flushes what is still queued first: a button release sent just before the end still
    // reaches the compositor.
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
struct SlotUnref {
    void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};

using Bus = std::unique_ptr<sd_bus, BusClose>;
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;
using Slot = std::unique_ptr<sd_bus_slot, SlotUnref>;

// An sd_bus_error that frees what it holds.
class BusError {
public:
    BusError() = default;
    ~BusError() { sd_bus_error_free(&error_); }
    BusError(const BusError&) = delete;
    BusError& operator=(const BusError&) = delete;
    BusError(BusError&&) = delete;
    BusError& operator=(BusError&&) = delete;

    sd_bus_error* get() { return &error_; }
    // The error's message, else the text of the negative errno result.
    [[nodiscard]] std::string describe(int result) const;
    [[nodiscard]] bool is(const char* name) const {
        return sd_bus_error_has_name(&error_, name) != 0;
    }

private:
    sd_bus_error error_ = SD_BUS_ERROR_NULL;
};

// Opens a connection of our own to the user's session bus (DBUS_SESSION_BUS_ADDRESS); throws
// OpenError if there is none.
Bus openSessionBus();

// Whether some client owns the well-known name on the bus.
bool nameHasOwner(sd_bus* bus, const char* name);

// Watches the well-known name's owner: live turns false once the client that owns it now
// leaves the bus, or hands the name on (a compositor that ends or restarts sends nothing else).
// live must outlast the returned slot. Throws OpenError if the bus refuses the watch.
Slot watchOwnerLeaving(sd_bus* bus, const char* name, bool& live);

} // namespace lnx::input
