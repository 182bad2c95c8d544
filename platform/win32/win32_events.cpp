// The UI thread's event flow and clock on Windows.
//
// Implemented:
//  [X] doEvents: every queued message dispatched, WM_TIMER included; a WM_QUIT ends the process.
//  [X] waitForEvents: sleeps until input or a message arrives, or the time is up.
//  [X] monotonicSeconds: QueryPerformanceCounter.
//  [X] endProcess: ExitProcess.
#include "platform/platform.h"

#include <cmath>

#include <windows.h>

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

} // namespace platform
