// The win32 backend's own state and the helpers its files share. Nothing outside
// platform/win32 includes this: the logic only knows platform/platform.h.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include <windows.h>

namespace platform {
class Timer;
} // namespace platform

namespace win32 {

inline constexpr const wchar_t* formWindowClass = L"VerrimotForm";

struct Backend {
    HINSTANCE instance = nullptr;
    // The form's window while it exists; timers are set on it, so their ticks arrive as
    // WM_TIMER in its window procedure, also inside a message box's modal loop.
    HWND formWindow = nullptr;
    // The armed timers by their SetTimer id. A WM_TIMER whose id is not here belongs to a
    // timer disarmed after the message was queued, and is dropped.
    std::map<UINT_PTR, platform::Timer*> timers;
};

Backend& backend();

// Raises the tick of the timer armed under this id, if it still is.
void deliverTick(UINT_PTR timerId);

LRESULT CALLBACK formWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// UTF-8 to UTF-16 for the wide Windows calls; raises platform::RuntimeError on bad input.
std::wstring toWide(std::string_view utf8);

} // namespace win32
