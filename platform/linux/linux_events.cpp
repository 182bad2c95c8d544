// The event loop's services on FLTK: dispatching, waiting, the clock, the timers (Tickers on
// the monotonic clock, timerfd_ticker.h) and the end of the process.
//
// Implemented:
//  [X] doEvents: Fl::check.
//  [X] waitForEvents: Fl::wait, which dispatches what arrives during the wait.
//  [X] monotonicSeconds: std::chrono::steady_clock (CLOCK_MONOTONIC).
//  [X] endProcess: the sound let go of, the X connection flushed, then _Exit.
//  [X] armTimer, disarmTimer: a timerfd on CLOCK_MONOTONIC each, ticks on start + k x interval
//      (the late-tick rule of platform.h), whatever the wall clock does.
// Not implemented:
//  [ ] threads: FLTK's loop runs on the UI thread alone.
#include "platform/linux/linux_backend.h"
#include "platform/platform.h"
#include "runtime/controls.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <FL/Fl.H>

namespace {

// Longer than any wait this program asks for, short enough for FLTK's arithmetic.
constexpr double longestWait = 1e6;

} // namespace

namespace platform {

void doEvents() {
    Fl::check();
}

// A relative wait in the kernel (FLTK's select), so a step of the wall clock cannot lengthen it.
// FLTK shortens it to its own next timeout, which the wall clock could bring forward: an early
// wake, which the pauses expect anyway, as they measure on the monotonic clock.
void waitForEvents(double maxSeconds) {
    if (maxSeconds > 0) {
        Fl::wait(std::min(maxSeconds, longestWait));
    }
}

double monotonicSeconds() {
    using Seconds = std::chrono::duration<double>;
    return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void endProcess(int exitCode) {
    if (lnx::Backend* backend = lnx::currentBackend()) {
        backend->release();
    }
    std::fflush(nullptr);
    // Nothing of the program may run after this call, and it is made from deep inside nested
    // handlers: no destructors, no exit handlers.
    std::_Exit(exitCode);
}

// Each timer is a Ticker on the monotonic clock. Re-arming restarts the count from now; the
// handler may re-arm or stop its own timer from inside a tick.
void armTimer(Timer& timer, std::int32_t intervalMs) {
    if (intervalMs <= 0) {
        disarmTimer(timer);
        return;
    }
    const std::chrono::milliseconds interval(intervalMs);
    auto& timers = lnx::backend().timers();
    if (const auto entry = timers.find(&timer); entry != timers.end()) {
        entry->second.restart(interval);
        return;
    }
    timers.try_emplace(&timer, interval, [&timer] { platform::deliverTick(timer); });
}

void disarmTimer(Timer& timer) {
    lnx::Backend* backend = lnx::currentBackend();
    if (backend == nullptr) {
        return;
    }
    backend->timers().erase(&timer);
}

} // namespace platform
