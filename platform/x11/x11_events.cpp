// The event loop's services on FLTK: dispatching, waiting, the clock, the timers and the end
// of the process.
//
// Implemented:
//  [X] doEvents: Fl::check.
//  [X] waitForEvents: Fl::wait, which dispatches what arrives during the wait.
//  [X] monotonicSeconds: std::chrono::steady_clock (CLOCK_MONOTONIC).
//  [X] endProcess: the sound stopped, the X connection flushed, then _Exit.
//  [X] armTimer, disarmTimer: ticks on start + k x interval (the late-tick rule of platform.h).
// Not implemented:
//  [ ] threads: FLTK's loop runs on the UI thread alone.
#include "platform/platform.h"
#include "platform/x11/x11_session.h"
#include "runtime/controls.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <FL/Fl.H>

namespace {

// FLTK's repeat_timeout counts the next tick from when this one was due, not from when it
// came, so tick k stays at start + k x interval however late a single tick is delivered. It is
// re-armed before the tick runs: a handler that holds the thread (a modal box) delays no later
// tick, and a handler that re-arms or stops the timer overrides this.
void onTimeout(void* data) {
    auto& armed = *static_cast<x11::ArmedTimer*>(data);
    Fl::repeat_timeout(armed.seconds, onTimeout, data);
    platform::deliverTick(
        *armed.timer); // may disarm the timer and erase armed: nothing touches it after
}

// Longer than any wait this program asks for, short enough for FLTK's arithmetic.
constexpr double longestWait = 1e6;

} // namespace

namespace platform {

void doEvents() {
    Fl::check();
}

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
    if (x11::Session* session = x11::currentSession()) {
        session->release();
    }
    std::fflush(nullptr);
    // Nothing of the program may run after this call, and it is made from deep inside nested
    // handlers: no destructors, no exit handlers.
    std::_Exit(exitCode);
}

void armTimer(Timer& timer, std::int32_t intervalMs) {
    if (intervalMs <= 0) {
        disarmTimer(timer);
        return;
    }
    auto& timers = x11::session().timers();
    auto [entry, added] = timers.try_emplace(&timer, x11::ArmedTimer{&timer, 0});
    if (!added) {
        Fl::remove_timeout(onTimeout, &entry->second);
    }
    entry->second.seconds = intervalMs / 1000.0;
    Fl::add_timeout(entry->second.seconds, onTimeout, &entry->second);
}

void disarmTimer(Timer& timer) {
    x11::Session* session = x11::currentSession();
    if (session == nullptr) {
        return;
    }
    auto& timers = session->timers();
    if (const auto entry = timers.find(&timer); entry != timers.end()) {
        Fl::remove_timeout(onTimeout, &entry->second);
        timers.erase(entry);
    }
}

} // namespace platform
