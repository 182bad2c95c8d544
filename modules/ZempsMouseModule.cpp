#include "modules/ZempsMouseModule.h"

#include "platform/platform.h"

namespace ZempsMouseModule {

// Each read uses a fresh point zeroed first, so a refused read yields 0 instead of garbage,
// and nothing is cached: x and y come from two reads of their own.
std::int32_t GetMouseX() {
    platform::Point point{0, 0};
    platform::GetCursorPos(point);
    return point.x;
}

std::int32_t GetMouseY() {
    platform::Point point{0, 0};
    platform::GetCursorPos(point);
    return point.y;
}

void SetMousePos(const std::int32_t& x, const std::int32_t& y) {
    platform::SetCursorPos(x, y);
}

// No move or absolute flag: the events act where the pointer is and leave it there.
void MouseLeftDown() {
    platform::mouse_event(platform::MouseEventLeftDown, 0, 0, 0, 0);
}

void MouseLeftUp() {
    platform::mouse_event(platform::MouseEventLeftUp, 0, 0, 0, 0);
}

void MouseClick() {
    MouseLeftDown();
    MouseLeftUp();
}

} // namespace ZempsMouseModule
