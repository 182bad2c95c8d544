// The UI thread's event flow, clock and timers on Windows.
//
// Implemented:
//  [X] doEvents: every queued message dispatched, WM_TIMER included; a WM_QUIT ends the process.
//  [X] waitForEvents: sleeps until input or a message arrives, or the time is up.
//  [X] monotonicSeconds: QueryPerformanceCounter.
//  [X] endProcess: ExitProcess.
//  [X] armTimer: SetTimer on the form's window; re-arming an armed timer restarts its count.
//  [X] disarmTimer: KillTimer, and ticks already queued for it are dropped.
//  [X] Delivery: WM_TIMER, dispatched by every message loop (ours, a message box's, a pause's),
//      raises the timer's tick on the UI thread. However late the thread is, Windows posts at
//      most one WM_TIMER a timer: the merge of platform.h's late-tick rule.
// Not implemented:
//  [ ] timers without the form's window: the program has no use for thread timers.
#include "platform/platform.h"
#include "platform/win32/win32_backend.h"
#include "runtime/controls.h"

#include <cmath>

#include <windows.h>

namespace {

// A timer's address is its id: unique for as long as the timer lives, so no counter is needed.
UINT_PTR timerId(const platform::Timer& timer) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): an id is all SetTimer takes
    return reinterpret_cast<UINT_PTR>(&timer);
}

} // namespace

namespace platform {

void doEvents() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The form's window is gone (closed from outside) and nothing is left to do. Put
            // back for WinMain's loop, the quit would keep the queue flagged, every wait of the
            // pause would return at once, and the rest of the pause would spin a processor.
            endProcess(static_cast<int>(message.wParam));
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void waitForEvents(double maxSeconds) {
    if (!(maxSeconds > 0)) {
        return;
    }
    // Rounded up: a wait that ends a fraction of a millisecond early costs the pause one more
    // pass for nothing.
    const double milliseconds = std::ceil(maxSeconds * 1000.0);
    constexpr DWORD longest = INFINITE - 1;
    const DWORD timeout =
        milliseconds >= static_cast<double>(longest) ? longest : static_cast<DWORD>(milliseconds);
    // MWMO_INPUTAVAILABLE: also wake for messages that a PeekMessage has already seen.
    MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

double monotonicSeconds() {
    LARGE_INTEGER frequency{};
    LARGE_INTEGER counter{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    // Whole seconds and the remainder apart, so that a counter that has run for long keeps its
    // sub-microsecond digits.
    const auto whole = counter.QuadPart / frequency.QuadPart;
    const auto rest = counter.QuadPart % frequency.QuadPart;
    return static_cast<double>(whole) +
           static_cast<double>(rest) / static_cast<double>(frequency.QuadPart);
}

void endProcess(int exitCode) {
    ExitProcess(static_cast<UINT>(exitCode));
}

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
