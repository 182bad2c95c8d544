// The session bus connection and the small questions asked of the bus itself.
//
// Implemented:
//  [X] a connection of our own to the user's session bus, and whether a name has an owner.
// Not implemented:
//  [ ] the system bus or a bus address of the program's choosing: the compositors' interfaces
//      are on the session bus the environment names.
#include "platform/linux/input/sd_bus.h"

#include <cstring>

namespace lnx::input {

std::string BusError::describe(int result) const {
    if (sd_bus_error_is_set(&error_) != 0 && error_.message != nullptr) {
        return error_.message;
    }
    return std::strerror(-result);
}

Bus openSessionBus() {
    sd_bus* opened = nullptr;
    const int result = sd_bus_open_user(&opened);
    Bus bus(opened);
    if (result < 0) {
        throw OpenError(std::string("cannot connect to the session bus: ") +
                        std::strerror(-result));
    }
    return bus;
}

bool nameHasOwner(sd_bus* bus, const char* name) {
    BusError error;
    sd_bus_message* answer = nullptr;
    const int result =
        sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner", error.get(), &answer, "s", name);
    const Message reply(answer);
    int owned = 0;
    return result >= 0 && sd_bus_message_read(reply.get(), "b", &owned) >= 0 && owned != 0;
}

Slot watchOwnerLeaving(sd_bus* bus, const char* name, bool& live) {
    const auto onOwnerChanged = [](sd_bus_message* message, void* data, sd_bus_error*) {
        const char* changed = nullptr;
        const char* oldOwner = nullptr;
        const char* newOwner = nullptr;
        if (sd_bus_message_read(message, "sss", &changed, &oldOwner, &newOwner) >= 0 &&
            oldOwner != nullptr && *oldOwner != '\0') {
            *static_cast<bool*>(data) = false;
        }
        return 0;
    };
    const std::string rule = std::string("type='signal',sender='org.freedesktop.DBus',"
                                         "interface='org.freedesktop.DBus',"
                                         "member='NameOwnerChanged',arg0='") +
                             name + "'";
    sd_bus_slot* slot = nullptr;
    const int result = sd_bus_add_match(bus, &slot, rule.c_str(), onOwnerChanged, &live);
    if (result < 0) {
        BusError none;
        throw OpenError(std::string("cannot watch ") + name +
                        " on the session bus: " + none.describe(result));
    }
    return Slot(slot);
}

} // namespace lnx::input
