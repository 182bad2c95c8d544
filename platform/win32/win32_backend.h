// The win32 backend's own state and the helpers its files share. Nothing outside
// platform/win32 includes this: the logic only knows platform/platform.h.
#pragma once

#include "platform/shared/pointer_placement.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <windows.h>

namespace platform {
class Timer;
} // namespace platform

namespace win32 {

inline constexpr const wchar_t* formWindowClass = L"VerrimotForm";

// The primary monitor as Windows has it now: always at the desktop's origin, so what can change
// is its size and which monitor it is.
struct PrimaryMonitor {
    int width = 0;
    int height = 0;
    std::wstring device; // e.g. \\.\DISPLAY1
    bool operator==(const PrimaryMonitor&) const = default;
};

struct Backend {
    HINSTANCE instance = nullptr;
    // The form's window while it exists; timers are set on it, so their ticks arrive as
    // WM_TIMER in its window procedure, also inside a message box's modal loop.
    HWND formWindow = nullptr;
    // The armed timers by their SetTimer id. A WM_TIMER whose id is not here belongs to a
    // timer disarmed after the message was queued, and is dropped.
    std::map<UINT_PTR, platform::Timer*> timers;
    // The primary monitor the program measured its click point in, from its first measure of
    // the screen on, and whether the layout has changed since (for good, once it has).
    std::optional<PrimaryMonitor> measured;
    bool layoutChanged = false;
    // The program's own placement of the pointer, and where Windows put it.
    shared::PointerPlacement placement;
};

PrimaryMonitor currentPrimaryMonitor();

// The screen is measured: the layout from now on counts against this one.
void measuredPrimaryMonitor();
// WM_DISPLAYCHANGE: another resolution, a monitor added or removed, another one made the
// primary one. Only a change of the primary monitor counts.
void displayChanged();
// Whether the primary monitor is still the one measured, of the same size. Its size is asked
// on every call, in case the change came while no message could be dispatched.
bool layoutHolds();

Backend& backend();

// Raises the tick of the timer armed under this id, if it still is.
void deliverTick(UINT_PTR timerId);

LRESULT CALLBACK formWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// UTF-8 to UTF-16 for the wide Windows calls; raises platform::RuntimeError on bad input.
std::wstring toWide(std::string_view utf8);

} // namespace win32
