// The UI thread's event flow, clock and timers on the simulated desktop.
//
// Implemented:
//  [X] doEvents: delivers every tick that is due now.
//  [X] waitForEvents: lets virtual time pass until the time is up, the next tick is due or the
//      world's early wake-up; the scripted user acts on the way.
//  [X] monotonicSeconds: virtual time, which only moves while the program waits.
//  [X] endProcess: unwinds to the session's run, past the program's error handling.
//  [X] armTimer, disarmTimer: ticks at start + k x interval, a late one merging the periods it
//      missed (the late-tick rule of platform.h).
// Not implemented:
//  [ ] input events of its own: the scripted user changes the world between waits.
#include "platform/platform.h"
#include "platform/sim/sim_state.h"

#include <algorithm>
#include <sstream>
#include <string>

namespace platform {

using sim::detail::state;

void doEvents() {
    auto& s = state();
    s.call("DoEvents");
    s.dispatchDue();
}

void waitForEvents(double maxSeconds) {
    auto& s = state();
    std::ostringstream detail;
    detail << maxSeconds << " s";
    s.call("Wait", detail.str());
    if (maxSeconds > 0) {
        s.advanceTo(std::min({s.now + maxSeconds, s.now + s.world.maxWait, s.nextTimerDue()}));
    }
}

double monotonicSeconds() {
    return state().now;
}

void endProcess(int exitCode) {
    auto& s = state();
    s.call("EndProcess", std::to_string(exitCode));
    s.endCue("cue cut off");
    s.stop(sim::Stop::processEnded, exitCode);
}

void armTimer(Timer& timer, std::int32_t intervalMs) {
    auto& s = state();
    std::erase_if(s.timers, [&](const auto& armed) { return armed.timer == &timer; });
    s.timers.push_back({&timer, s.now, intervalMs / 1000.0, 0});
    s.call("SetTimer", std::to_string(intervalMs) + " ms");
}

void disarmTimer(Timer& timer) {
    auto& s = state();
    if (std::erase_if(s.timers, [&](const auto& armed) { return armed.timer == &timer; }) > 0) {
        s.call("KillTimer");
    }
}

} // namespace platform
