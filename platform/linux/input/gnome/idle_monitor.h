// When input reaches mutter, from its org.gnome.Mutter.IdleMonitor on the session bus: a
// "user active" watch that mutter fires on the next input of any kind (a key, a button, a
// motion), from any device, remote-desktop sessions' included, and so the program's own.
//
// The program's own moves and clicks must not count as someone else's input, or every click
// would start the screen casts (a frame each). So around each of them the watch is taken away,
// and set again once mutter has handled the program's input, which GetIdletime shows: its idle
// time restarts then. Input that reaches mutter in the moment between (a millisecond or two
// around the program's own) cannot be told from the program's. When that moment grows (a busy
// mutter, a loaded machine), the round counts as possible input, and the casts look.
#pragma once

#include "platform/linux/input/sd_bus.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace lnx::input::gnome {

class IdleMonitor {
public:
    using Clock = std::chrono::steady_clock;

    // Sets the watch, believing only mutter (owner: the unique bus name of mutter's connection);
    // throws OpenError if mutter has no idle monitor. input is called from the bus's dispatch with
    // the time someone else's input was known to have reached mutter.
    IdleMonitor(BusConnection& bus, std::string owner,
                std::function<void(Clock::time_point)> input);
    ~IdleMonitor();
    IdleMonitor(const IdleMonitor&) = delete;
    IdleMonitor& operator=(const IdleMonitor&) = delete;
    IdleMonitor(IdleMonitor&&) = delete;
    IdleMonitor& operator=(IdleMonitor&&) = delete;

    // Waits for an answer from mutter's idle monitor: once it has come, the signal of any input
    // mutter handled before it has come too (mutter sends them in order), and is handled at the
    // bus's next dispatch.
    void catchUp();
    // Before the program sends input of its own.
    void ownInputComing();
    // Once it has sent it: handled(at) is called when mutter had handled it by at.
    void ownInputSent(std::function<void(Clock::time_point)> handled = {});

    // When someone else's input was last known to have reached mutter, if ever.
    [[nodiscard]] std::optional<Clock::time_point> lastInput() const { return lastInput_; }
    // Until mutter answers a call with an error: then input can no longer be known.
    [[nodiscard]] bool live() const { return live_; }

    // When the last reset of mutter's idle time happened, as one GetIdletime answer tells it:
    // mutter computed idle whole milliseconds at some moment between asked and answered.
    struct Reset {
        Clock::time_point earliest;
        Clock::time_point latest;
    };
    static Reset resetFrom(Clock::time_point asked, Clock::time_point answered,
                           std::uint64_t idleMilliseconds);

    // How long a round of the program's own input may take, from taking the watch away to the
    // answer of the look after it, and still vouch that no one else's input came in it: a round
    // takes 2 to 8 ms while a full-screen video plays, and someone else's input in it is hidden
    // by the program's own (before its click) or bounded only as loosely as the answers came.
    static constexpr std::chrono::milliseconds roundVouches{25};
    // Whether someone else's input may have come in a round of the program's own begun at began,
    // whose own input's reset was own, and whose look after, answered at answered, found after.
    static bool someoneElsesMayHaveCome(Reset own, Reset after, Clock::time_point began,
                                        Clock::time_point answered);

private:
    static int onWatchFired(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onWatchAdded(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onOwnInputHandled(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onAfterOwnInput(sd_bus_message* message, void* self, sd_bus_error* error);

    void arm();
    void askIdletime(sd_bus_message_handler_t handler);
    void someoneElses();
    // The idle time's last reset from a GetIdletime answer; nothing, and no longer live, if it
    // cannot be read.
    std::optional<Reset> readReset(sd_bus_message* message);

    enum class Own {
        none,     // no input of the program's own on its way
        sending,  // on its way: the watch taken away until mutter has handled it
        settling, // handled: the watch set again, and a last look for input that came between
    };

    BusConnection& bus_;
    std::string owner_;
    std::function<void(Clock::time_point)> input_;
    Slot fired_;
    Slot adding_;                // AddUserActiveWatch in flight
    Slot asking_;                // GetIdletime in flight
    std::uint32_t armed_ = 0;    // the watch that fires on someone else's input
    std::uint32_t removing_ = 0; // taken away before the program's own input
    Own own_ = Own::none;
    Clock::time_point asked_{};
    Clock::time_point ownBegan_{};
    Clock::time_point ownSent_{};
    Reset ownReset_{};
    std::function<void(Clock::time_point)> handled_;
    std::optional<Clock::time_point> lastInput_;
    bool live_ = true;
};

} // namespace lnx::input::gnome
