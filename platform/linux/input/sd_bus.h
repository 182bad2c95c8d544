// The session bus, for the input paths that talk to their compositor over it: one connection
// object that owns the bus, knows whether it is live and watches it from FLTK's loop
// (connection.h), with the few calls every path makes: a method call that throws naming the
// step that failed, a call whose answer nobody waits for, and the questions asked of the bus
// itself (who owns a name, whether anyone does, an object's children).
#pragma once

#include "platform/linux/input/connection.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <systemd/sd-bus.h>
#include <vector>

namespace lnx::input {

struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
struct SlotUnref {
    void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};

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

class BusConnection final : public Connection {
public:
    // How long a method call may wait for its answer: a compositor answers in milliseconds, and
    // one that does not answer within this must not hang the program.
    static constexpr std::chrono::seconds callTimeout = answerLimit;

    // Connects to the user's session bus (DBUS_SESSION_BUS_ADDRESS) and waits until it has
    // welcomed this connection; throws OpenError if there is none, or it does not answer.
    BusConnection();
    // Flushes what is still queued first: a button release or an unload sent just before the
    // end still reaches the compositor.
    ~BusConnection() override;
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;
    BusConnection(BusConnection&&) = delete;
    BusConnection& operator=(BusConnection&&) = delete;

    [[nodiscard]] sd_bus* get() const { return bus_; }
    // This connection's unique name on the bus (":1.42").
    [[nodiscard]] std::string uniqueName() const;

    // Calls member and waits for its answer. step names what the call is for, as the error
    // should say it ("mutter refused to start the session"); the OpenError thrown when the call
    // fails, is refused or is not answered in time is step, ": " and why.
    template <class... Arguments>
    Message call(std::string_view step, const char* destination, const char* path,
                 const char* interface, const char* member, const char* types = nullptr,
                 Arguments... arguments) {
        BusError error;
        sd_bus_message* answer = nullptr;
        const int result = sd_bus_call_method(bus_, destination, path, interface, member,
                                              error.get(), &answer, types, arguments...);
        Message reply(answer);
        if (result < 0) {
            failed(step, error.describe(result));
        }
        return reply;
    }

    // Sends a call whose answer nobody waits for, written out at once; false when it could not
    // be sent.
    template <class... Arguments>
    bool send(const char* destination, const char* path, const char* interface, const char* member,
              const char* types = nullptr, Arguments... arguments) {
        return sent(sd_bus_call_method_async(bus_, nullptr, destination, path, interface, member,
                                             nullptr, nullptr, types, arguments...));
    }

    // After a call queued asynchronously (result is sd-bus's): writes it out now, since the
    // program may sleep for seconds next and FLTK's loop only watches the bus for reading.
    // False, and the connection failed, when it could not be sent.
    bool sent(int result);

    // The unique name of the client that owns the well-known name, if one does.
    std::optional<std::string> nameOwner(const char* name);
    // Whether some client owns the well-known name.
    bool nameHasOwner(const char* name);
    // The names of the child objects of destination's object path, from its introspection;
    // none if it cannot be introspected.
    std::vector<std::string> childNodes(const char* destination, const char* path);

    // Watches the well-known name's owner: live turns false once the client that owns it now
    // leaves the bus, or hands the name on (a compositor that ends or restarts sends nothing
    // else). live must outlast the returned slot. Throws OpenError if the bus refuses.
    Slot watchOwnerLeaving(const char* name, bool& live);

protected:
    [[nodiscard]] int descriptor() const override;
    [[nodiscard]] short events() const override;
    [[nodiscard]] std::optional<Clock::time_point> dueBy() const override;
    bool handle() override;

private:
    // A call that failed: the connection too, if the bus closed with it; then the OpenError.
    [[noreturn]] void failed(std::string_view step, const std::string& why);

    sd_bus* bus_ = nullptr;
};

// The session bus, where there is one and offered(bus) holds on it; else nothing. A path's offer
// asks so: with no session bus, or one its compositor is not on, the session is not that path's.
std::unique_ptr<BusConnection> sessionBusWhere(const std::function<bool(BusConnection&)>& offered);

} // namespace lnx::input
