// The pointer and synthetic input, straight onto user32.
//
// Implemented:
//  [X] GetCursorPos, SetCursorPos: in the physical pixels of the desktop (DPI-aware process);
//      a move that stops short (monitors of different size or DPI) is made once more. Once the
//      primary monitor is no longer the one measured (win32_screen.cpp), there is no position
//      to read and nothing is placed.
//  [X] mouse_event: injected where the pointer is; no move flag, so dx and dy move nothing. The
//      left button is the primary one: with the buttons swapped, the right one is pressed.
// Not implemented:
//  [ ] SendInput: mouse_event is what the program is written against, and it still works.
#include "platform/platform.h"
#include "platform/win32/win32_backend.h"
#include "platform/win32/win32_input_rules.h"

#include <windows.h>

namespace platform {

bool GetCursorPos(Point& point) {
    if (!win32::layoutHolds()) {
        return false;
    }
    POINT position{};
    if (!::GetCursorPos(&position)) {
        return false;
    }
    point.x = position.x;
    point.y = position.y;
    return true;
}

bool SetCursorPos(std::int32_t x, std::int32_t y) {
    if (!win32::layoutHolds()) {
        return false;
    }
    return win32::placePointer<POINT>(
        x, y, [](std::int32_t toX, std::int32_t toY) { return ::SetCursorPos(toX, toY) != FALSE; },
        [](POINT& at) { return ::GetCursorPos(&at) != FALSE; });
}

void mouse_event(std::uint32_t flags, std::int32_t dx, std::int32_t dy, std::uint32_t data,
                 std::uintptr_t extraInfo) {
    // Read on every call: the user may switch the setting while the program runs.
    const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
    ::mouse_event(win32::primaryButtonFlags(flags, swapped), static_cast<DWORD>(dx),
                  static_cast<DWORD>(dy), data, extraInfo);
}

} // namespace platform
