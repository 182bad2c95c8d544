// The pointer and synthetic input, straight onto user32.
//
// Implemented:
//  [X] GetCursorPos, SetCursorPos: in the physical pixels of the desktop (DPI-aware process).
//  [X] mouse_event: injected where the pointer is; no move flag, so dx and dy move nothing.
#include "platform/platform.h"

#include <windows.h>

namespace platform {

bool GetCursorPos(Point& point) {
    POINT position{};
    if (!::GetCursorPos(&position)) {
        return false;
    }
    point.x = position.x;
    point.y = position.y;
    return true;
}

bool SetCursorPos(std::int32_t x, std::int32_t y) {
    return ::SetCursorPos(x, y) != FALSE;
}

void mouse_event(std::uint32_t flags, std::int32_t dx, std::int32_t dy, std::uint32_t data,
                 std::uintptr_t extraInfo) {
    ::mouse_event(flags, static_cast<DWORD>(dx), static_cast<DWORD>(dy), data, extraInfo);
}

} // namespace platform
