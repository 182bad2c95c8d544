// mutter's idle monitor over sd-bus (see the header).
//
// A user-active watch fires once, on the next reset of mutter's idle time (any input), with a
// WatchFired signal to the connection that added it; it is added again after each firing.
// Around the program's own input:
//   1. RemoveWatch before the program's input is sent. mutter handles a connection's calls in
//      their order, so the watch is gone before the program's input comes; should it fire all the
//      same, someone else's input came first.
//   2. GetIdletime until the idle time's reset is no older than the program's input: mutter has
//      handled it.
//   3. AddUserActiveWatch, then GetIdletime once more: a reset newer than the one of step 2 is
//      someone else's input between the two. So is, possibly, any input in a round that took
//      too long for the answers to tell: it is reported, and the casts settle what it was.
//
// Implemented:
//  [X] someone else's input reported as it reaches mutter; the program's own not.
//  [X] an error answer ends what the monitor can tell (not live).
// Not implemented:
//  [ ] idle watches (a time without input): the program only asks whether there was input.
#include "platform/linux/input/gnome/idle_monitor.h"

#include <utility>

namespace lnx::input::gnome {
namespace {

constexpr const char* idleMonitorName = "org.gnome.Mutter.IdleMonitor";
constexpr const char* idleMonitorPath = "/org/gnome/Mutter/IdleMonitor/Core";

// How long the program waits for mutter to handle its own input before it takes the next reset
// for someone else's: mutter handles it within milliseconds, or a few frames' time when busy.
constexpr std::chrono::seconds ownInputTimeout{1};

} // namespace

IdleMonitor::Reset IdleMonitor::resetFrom(Clock::time_point asked, Clock::time_point answered,
                                          std::uint64_t idleMilliseconds) {
    // mutter's idle time is whole milliseconds, rounded down, at a moment between the two.
    const auto idle = std::chrono::milliseconds(idleMilliseconds);
    return {asked - idle - std::chrono::milliseconds(1), answered - idle};
}

bool IdleMonitor::someoneElsesMayHaveCome(Reset own, Reset after, Clock::time_point began,
                                          Clock::time_point answered) {
    return after.earliest > own.latest || answered - began > roundVouches;
}

IdleMonitor::IdleMonitor(BusConnection& bus, std::string owner,
                         std::function<void(Clock::time_point)> input)
    : bus_(bus)
    , owner_(std::move(owner))
    , input_(std::move(input)) {
    sd_bus_slot* slot = nullptr;
    const int result = sd_bus_match_signal(bus_.get(), &slot, owner_.c_str(), idleMonitorPath,
                                           idleMonitorName, "WatchFired", onWatchFired, this);
    fired_.reset(slot);
    if (result < 0) {
        BusError none;
        throw OpenError("cannot listen to mutter's idle monitor: " + none.describe(result));
    }
    const Message reply = bus_.call("mutter's idle monitor did not answer", idleMonitorName,
                                    idleMonitorPath, idleMonitorName, "AddUserActiveWatch");
    if (sd_bus_message_read(reply.get(), "u", &armed_) < 0) {
        throw OpenError("mutter's idle monitor gave an unreadable answer");
    }
}

IdleMonitor::~IdleMonitor() = default; // mutter drops the watch with the connection

void IdleMonitor::arm() {
    sd_bus_slot* slot = nullptr;
    if (!bus_.sent(sd_bus_call_method_async(bus_.get(), &slot, idleMonitorName, idleMonitorPath,
                                            idleMonitorName, "AddUserActiveWatch", onWatchAdded,
                                            this, nullptr))) {
        live_ = false;
    }
    adding_.reset(slot);
}

void IdleMonitor::askIdletime(sd_bus_message_handler_t handler) {
    asked_ = Clock::now();
    sd_bus_slot* slot = nullptr;
    if (!bus_.sent(sd_bus_call_method_async(bus_.get(), &slot, idleMonitorName, idleMonitorPath,
                                            idleMonitorName, "GetIdletime", handler, this,
                                            nullptr))) {
        live_ = false;
    }
    asking_.reset(slot);
}

void IdleMonitor::someoneElses() {
    const Clock::time_point now = Clock::now();
    lastInput_ = now;
    input_(now);
}

void IdleMonitor::catchUp() {
    try {
        bus_.call("mutter's idle monitor did not answer", idleMonitorName, idleMonitorPath,
                  idleMonitorName, "GetIdletime");
    } catch (const OpenError&) {
        live_ = false;
    }
}

void IdleMonitor::ownInputComing() {
    own_ = Own::sending;
    ownBegan_ = Clock::now();
    asking_.reset(); // a look after an earlier input of the program's own is no longer needed
    if (armed_ != 0) {
        if (!bus_.send(idleMonitorName, idleMonitorPath, idleMonitorName, "RemoveWatch", "u",
                       armed_)) {
            live_ = false;
        }
        removing_ = armed_;
        armed_ = 0;
    }
}

void IdleMonitor::ownInputSent(std::function<void(Clock::time_point)> handled) {
    ownSent_ = Clock::now();
    handled_ = std::move(handled);
    askIdletime(onOwnInputHandled);
}

std::optional<IdleMonitor::Reset> IdleMonitor::readReset(sd_bus_message* message) {
    std::uint64_t idle = 0;
    if (sd_bus_message_is_method_error(message, nullptr) != 0 ||
        sd_bus_message_read(message, "t", &idle) < 0) {
        live_ = false;
        return std::nullopt;
    }
    return resetFrom(asked_, Clock::now(), idle);
}

int IdleMonitor::onWatchFired(sd_bus_message* message, void* data, sd_bus_error*) {
    auto& self = *static_cast<IdleMonitor*>(data);
    std::uint32_t id = 0;
    if (sd_bus_message_read(message, "u", &id) < 0 || id == 0) {
        return 0;
    }
    if (id == self.removing_) {
        // It fired before mutter took it away, so before the program's own input came.
        self.removing_ = 0;
        self.someoneElses();
    } else if (id == self.armed_) {
        self.armed_ = 0;
        self.someoneElses();
        self.arm();
    }
    return 0;
}

int IdleMonitor::onWatchAdded(sd_bus_message* message, void* data, sd_bus_error*) {
    auto& self = *static_cast<IdleMonitor*>(data);
    std::uint32_t id = 0;
    if (sd_bus_message_is_method_error(message, nullptr) != 0 ||
        sd_bus_message_read(message, "u", &id) < 0) {
        self.live_ = false;
        return 0;
    }
    if (self.own_ == Own::sending) {
        // Asked for before the program's own input began: take it away before that comes too.
        self.removing_ = id;
        self.bus_.send(idleMonitorName, idleMonitorPath, idleMonitorName, "RemoveWatch", "u", id);
    } else {
        self.armed_ = id;
    }
    return 0;
}

int IdleMonitor::onOwnInputHandled(sd_bus_message* message, void* data, sd_bus_error*) {
    auto& self = *static_cast<IdleMonitor*>(data);
    const std::optional<Reset> reset = self.readReset(message);
    if (!reset) {
        return 0;
    }
    const Clock::time_point now = Clock::now();
    if (reset->latest < self.ownSent_ && now < self.ownSent_ + ownInputTimeout) {
        self.askIdletime(onOwnInputHandled); // not handled yet
        return 0;
    }
    const bool handled = reset->latest >= self.ownSent_;
    self.ownReset_ = *reset;
    self.own_ = Own::settling;
    self.arm();
    self.askIdletime(onAfterOwnInput);
    if (!handled) {
        // mutter did not show it handled the program's input in time: the next input may be
        // someone else's, so it counts as such.
        self.someoneElses();
    }
    if (self.handled_) {
        std::exchange(self.handled_, {})(now);
    }
    return 0;
}

int IdleMonitor::onAfterOwnInput(sd_bus_message* message, void* data, sd_bus_error*) {
    auto& self = *static_cast<IdleMonitor*>(data);
    const std::optional<Reset> reset = self.readReset(message);
    if (!reset) {
        return 0;
    }
    self.own_ = Own::none;
    if (someoneElsesMayHaveCome(self.ownReset_, *reset, self.ownBegan_, Clock::now())) {
        self.someoneElses();
    }
    return 0;
}

} // namespace lnx::input::gnome
