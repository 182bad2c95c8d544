// The pointer calls, through the input path chosen for this session (input/choose.h).
//
// Implemented:
//  [X] GetCursorPos, SetCursorPos, and mouse_event's left button down and up; the placement
//      read back, and the readings seen, by the rule every backend follows
//      (platform/shared/pointer_placement.h).
// Not implemented:
//  [ ] mouse_event's other flags (moves, other buttons, the wheel): the program only clicks.
#include "platform/linux/linux_backend.h"
#include "platform/platform.h"

#include <optional>
#include <thread>

namespace platform {

bool GetCursorPos(Point& point) {
    lnx::Backend& backend = lnx::backend();
    Point reading;
    if (!backend.input().cursorPosition(reading)) {
        return false;
    }
    point = backend.placement().seen(reading);
    return true;
}

bool SetCursorPos(std::int32_t x, std::int32_t y) {
    lnx::Backend& backend = lnx::backend();
    lnx::input::Input& input = backend.input();
    return backend.placement().place(
        Point{x, y}, [&input](Point to) { return input.moveCursor(to.x, to.y); },
        [&input]() -> std::optional<Point> {
            Point at;
            if (!input.placedPosition(at)) {
                return std::nullopt;
            }
            return at;
        },
        [] { std::this_thread::sleep_for(shared::PointerPlacement::retryPause); });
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
