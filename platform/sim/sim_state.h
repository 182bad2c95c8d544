// The simulated desktop's state while a Session lives, shared by the files of this backend.
#pragma once

#include "platform/shared/pointer_placement.h"
#include "platform/sim/sim.h"
#include "runtime/controls.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sim::detail {

// Thrown to unwind the program when the process ends or a limit is reached. Deliberately not a
// std::exception, so that the program's error handling lets it pass.
struct Unwind {
    Stop stop;
    int exitCode;
};

struct ArmedTimer {
    platform::Timer* timer;
    double start;
    double interval;
    std::int64_t delivered; // ticks delivered (or skipped as coalesced) since start
    [[nodiscard]] double due() const {
        return start + static_cast<double>(delivered + 1) * interval;
    }
};

struct PlayingCue {
    const unsigned char* image = nullptr;
    std::vector<unsigned char> bytes;
    double end = 0;
};

struct State {
    World world;
    Limits limits;
    double now = 0;
    std::int64_t calls = 0;
    bool stopped = false; // the run is unwinding: nothing more is recorded
    std::size_t nextAction = 0;
    int boxesOpened = 0;
    std::vector<ArmedTimer> timers;
    std::vector<std::pair<const platform::Timer*, std::string>> timerNames;
    std::optional<PlayingCue> cue;
    shared::PointerPlacement placement;
    std::function<Snapshot()> snapshot;
    Trace trace;

    // Counts a platform call and records it; ends the run if the program never waits.
    void call(std::string op, std::string detail = {});
    [[noreturn]] void stop(Stop why, int exitCode);
    void record(double time, std::string op, std::string detail);

    // Lets virtual time pass up to time, applying the scripted user's actions and ending cues
    // on the way. Ends the run at the time limit.
    void advanceTo(double time);
    [[nodiscard]] double nextTimerDue() const;
    // Delivers every tick that is due now, each handler running to its end.
    void dispatchDue();

    void endCue(const char* how);
};

State& state();

// A text as the trace shows it, in double quotes.
inline std::string quoted(std::string_view text) {
    std::string out = "\"";
    out += text;
    out += '"';
    return out;
}

} // namespace sim::detail
