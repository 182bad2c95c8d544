// Timer scheduling for platform::Timer on Windows timers.
//
// Implemented:
//  [X] armTimer: SetTimer on the form's window; re-arming an armed timer restarts its count.
//  [X] disarmTimer: KillTimer, and ticks already queued for it are dropped.
//  [X] Delivery: WM_TIMER, dispatched by every message loop (ours, a message box's, a pause's),
//      raises the timer's tick on the UI thread.
#include "platform/platform.h"
#include "platform/win32/win32_backend.h"
#include "runtime/controls.h"

#include <windows.h>

namespace {

// A timer's address is its id: unique for as long as the timer lives, so no counter is needed.
UINT_PTR timerId(const platform::Timer& timer) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): an id is all SetTimer takes
    return reinterpret_cast<UINT_PTR>(&timer);
}

} // namespace

namespace platform {

void armTimer(Timer& timer, std::int32_t intervalMs) {
    auto& state = win32::backend();
    if (state.formWindow == nullptr) {
        throw RuntimeError("Cannot start a timer without the form's window");
    }
    const UINT_PTR id = timerId(timer);
    state.timers[id] = &timer;
    if (SetTimer(state.formWindow, id, static_cast<UINT>(intervalMs), nullptr) == 0) {
        state.timers.erase(id);
        throw RuntimeError("Cannot start a timer");
    }
}

void disarmTimer(Timer& timer) {
    auto& state = win32::backend();
    const UINT_PTR id = timerId(timer);
    state.timers.erase(id);
    if (state.formWindow != nullptr) {
        KillTimer(state.formWindow, id);
    }
}

} // namespace platform

namespace win32 {

void deliverTick(UINT_PTR id) {
    const auto& timers = backend().timers;
    const auto found = timers.find(id);
    if (found == timers.end()) {
        return;
    }
    platform::deliverTick(*found->second);
}

} // namespace win32
