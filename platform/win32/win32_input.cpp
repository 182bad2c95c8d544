// The pointer and synthetic input, straight onto user32.
//
// Implemented:
//  [X] GetCursorPos, SetCursorPos: in the physical pixels of the desktop (DPI-aware process),
//      the placement read back and made once more where it was not made (a move that stops
//      short across monitors of different size or DPI; Wine's X11 driver refusing its warp),
//      as every backend does (platform/shared/pointer_placement.h). Once the primary monitor is
//      no longer the one measured (win32_screen.cpp), there is no position to read and nothing
//      is placed.
//  [X] mouse_event: injected where the pointer is; no move flag, so dx and dy move nothing. The
//      left button is the primary one: with the buttons swapped, the right one is pressed.
// Not implemented:
//  [ ] SendInput: mouse_event is what the program is written against, and it still works.
#include "platform/platform.h"
#include "platform/win32/win32_backend.h"
#include "platform/win32/win32_input_rules.h"

#include <optional>

#include <windows.h>

namespace {

// Wine answers GetCursorPos from its server's idea of the pointer for 100 ms after the last
// change, and only then asks its X11 driver where the pointer really is: the read-back waits
// that long, so that a warp the driver refused shows.
constexpr DWORD placementSettleMs = 150;

std::optional<platform::Point> pointerNow() {
    POINT position{};
    if (!::GetCursorPos(&position)) {
        return std::nullopt;
    }
    return platform::Point{position.x, position.y};
}

} // namespace

namespace platform {

bool GetCursorPos(Point& point) {
    if (!win32::layoutHolds()) {
        return false;
    }
    const std::optional<Point> position = pointerNow();
    if (!position) {
        return false;
    }
    point = win32::backend().placement.seen(*position);
    return true;
}

bool SetCursorPos(std::int32_t x, std::int32_t y) {
    if (!win32::layoutHolds()) {
        return false;
    }
    return win32::backend().placement.place(
        Point{x, y}, [](Point to) { return ::SetCursorPos(to.x, to.y) != FALSE; },
        [] {
            Sleep(placementSettleMs);
            return pointerNow();
        },
        [] { Sleep(static_cast<DWORD>(shared::PointerPlacement::retryPause.count())); });
}

void mouse_event(std::uint32_t flags, std::int32_t dx, std::int32_t dy, std::uint32_t data,
                 std::uintptr_t extraInfo) {
    // Read on every call: the user may switch the setting while the program runs.
    const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
    ::mouse_event(win32::primaryButtonFlags(flags, swapped), static_cast<DWORD>(dx),
                  static_cast<DWORD>(dy), data, extraInfo);
}

} // namespace platform
