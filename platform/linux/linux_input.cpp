// The pointer calls, through the input path chosen for this session (input/choose.h).
//
// Implemented:
//  [X] GetCursorPos, SetCursorPos, and mouse_event's left button down and up.
// Not implemented:
//  [ ] mouse_event's other flags (moves, other buttons, the wheel): the program only clicks.
#include "platform/linux/linux_backend.h"
#include "platform/platform.h"

namespace platform {

bool GetCursorPos(Point& point) {
    return lnx::backend().input().cursorPosition(point);
}

bool SetCursorPos(std::int32_t x, std::int32_t y) {
    return lnx::backend().input().moveCursor(x, y);
}

// Through the backend, which remembers a press, so that however the process ends the button
// is released.
void mouse_event(std::uint32_t flags, std::int32_t, std::int32_t, std::uint32_t, std::uintptr_t) {
    lnx::Backend& backend = lnx::backend();
    if ((flags & MouseEventLeftDown) != 0) {
        backend.setPrimaryButton(true);
    }
    if ((flags & MouseEventLeftUp) != 0) {
        backend.setPrimaryButton(false);
    }
}

} // namespace platform
