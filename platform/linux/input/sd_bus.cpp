// The session bus connection and the small questions asked of the bus itself.
//
// sd-bus closes its descriptor when the bus hangs up, inside whichever call finds it out
// (sd_bus_process, a method call, a flush), so each of them checks whether the bus is still open
// and ends the connection's life there: its watch is removed before FLTK's next select could
// fail on the closed descriptor.
//
// Implemented:
//  [X] a connection of our own to the user's session bus, with a bound on every call's wait.
//  [X] method calls that throw naming their step, calls whose answers nobody waits for, a
//      name's owner, whether it has one, an object's children, the owner leaving.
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

BusConnection::BusConnection()
    : Connection("the session bus") {
    const int result = sd_bus_open_user(&bus_);
    if (result < 0) {
        sd_bus_unref(bus_);
        bus_ = nullptr;
        throw OpenError(std::string("cannot connect to the session bus: ") +
                        std::strerror(-result));
    }
    sd_bus_set_method_call_timeout(
        bus_, static_cast<std::uint64_t>(
                  std::chrono::duration_cast<std::chrono::microseconds>(callTimeout).count()));
    // The first call would otherwise wait for the bus's welcome as long as sd-bus allows a
    // handshake (90 s), on a bus that has accepted the connection but does not answer.
    waitUntil([this] { return sd_bus_is_ready(bus_) > 0; }, callTimeout,
              "the session bus did not answer");
}

BusConnection::~BusConnection() {
    sd_bus_flush_close_unref(bus_);
}

std::string BusConnection::uniqueName() const {
    const char* unique = nullptr;
    if (sd_bus_get_unique_name(bus_, &unique) < 0 || unique == nullptr) {
        throw OpenError("the session bus gave no name to this connection");
    }
    return unique;
}

void BusConnection::failed(std::string_view step, const std::string& why) {
    if (sd_bus_is_open(bus_) <= 0) {
        fail();
    }
    throw OpenError(std::string(step) + ": " + why);
}

bool BusConnection::sent(int result) {
    if (result >= 0 && sd_bus_flush(bus_) >= 0) {
        return true;
    }
    if (sd_bus_is_open(bus_) <= 0) {
        fail();
    }
    return false;
}

std::optional<std::string> BusConnection::nameOwner(const char* name) {
    BusError error;
    sd_bus_message* answer = nullptr;
    const int result =
        sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "GetNameOwner", error.get(), &answer, "s", name);
    const Message reply(answer);
    const char* owner = nullptr;
    if (result < 0 || sd_bus_message_read(reply.get(), "s", &owner) < 0 || owner == nullptr) {
        if (sd_bus_is_open(bus_) <= 0) {
            fail();
        }
        return std::nullopt;
    }
    return owner;
}

bool BusConnection::nameHasOwner(const char* name) {
    return nameOwner(name).has_value();
}

std::vector<std::string> BusConnection::childNodes(const char* destination, const char* path) {
    BusError error;
    sd_bus_message* answer = nullptr;
    const int result =
        sd_bus_call_method(bus_, destination, path, "org.freedesktop.DBus.Introspectable",
                           "Introspect", error.get(), &answer, "");
    const Message reply(answer);
    const char* xml = nullptr;
    std::vector<std::string> nodes;
    if (result < 0 || sd_bus_message_read(reply.get(), "s", &xml) < 0 || xml == nullptr) {
        if (sd_bus_is_open(bus_) <= 0) {
            fail();
        }
        return nodes;
    }
    // The children are the <node name="..."/> elements; the document's own <node> has no name.
    const std::string_view text(xml);
    constexpr std::string_view tag = "<node name=\"";
    for (std::size_t at = text.find(tag); at != std::string_view::npos; at = text.find(tag, at)) {
        at += tag.size();
        const std::size_t end = text.find('"', at);
        if (end == std::string_view::npos) {
            break;
        }
        nodes.emplace_back(text.substr(at, end - at));
    }
    return nodes;
}

Slot BusConnection::watchOwnerLeaving(const char* name, bool& live) {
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
    const int result = sd_bus_add_match(bus_, &slot, rule.c_str(), onOwnerChanged, &live);
    if (result < 0) {
        BusError none;
        failed(std::string("cannot watch ") + name + " on the session bus", none.describe(result));
    }
    return Slot(slot);
}

int BusConnection::descriptor() const {
    return sd_bus_get_fd(bus_);
}

short BusConnection::events() const {
    const int wanted = sd_bus_get_events(bus_);
    return static_cast<short>(wanted > 0 ? wanted : POLLIN);
}

std::optional<Clock::time_point> BusConnection::dueBy() const {
    std::uint64_t due = 0;
    if (sd_bus_get_timeout(bus_, &due) <= 0 || due == UINT64_MAX) {
        return std::nullopt;
    }
    // sd-bus's times are CLOCK_MONOTONIC microseconds, steady_clock's epoch.
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::microseconds(static_cast<std::int64_t>(due))));
}

bool BusConnection::handle() {
    for (;;) {
        const int result = sd_bus_process(bus_, nullptr);
        if (result < 0 || sd_bus_is_open(bus_) <= 0) {
            return false; // hung up or failed; sd-bus has closed the descriptor by now
        }
        if (result == 0) {
            return true;
        }
    }
}

std::unique_ptr<BusConnection> sessionBusWhere(const std::function<bool(BusConnection&)>& offered) {
    std::unique_ptr<BusConnection> bus;
    try {
        bus = std::make_unique<BusConnection>();
    } catch (const OpenError&) {
        return nullptr;
    }
    if (!offered(*bus)) {
        return nullptr;
    }
    return bus;
}

} // namespace lnx::input
