// The pointer and synthetic input on the simulated desktop.
//
// Implemented:
//  [X] GetCursorPos: the world's pointer; refused from the time the script says.
//  [X] SetCursorPos: clamped to the desktop, as Windows clamps it.
//  [X] mouse_event: recorded with where the pointer is; a move flag moves it by dx, dy.
// Not implemented:
//  [ ] button mappings and real input devices: the scripted user moves the pointer directly.
#include "platform/platform.h"
#include "platform/sim/sim_state.h"

#include <algorithm>
#include <sstream>
#include <string>

namespace platform {

using sim::detail::state;

namespace {

std::string pointText(Point p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

} // namespace

bool GetCursorPos(Point& point) {
    auto& s = state();
    if (s.now >= s.world.refuseReadsFrom) {
        s.call("GetCursorPos", "refused");
        return false;
    }
    point = s.world.pointer;
    s.call("GetCursorPos", "-> " + pointText(point));
    return true;
}

bool SetCursorPos(std::int32_t x, std::int32_t y) {
    auto& s = state();
    const sim::Rect desk =
        s.world.desktop.value_or(sim::Rect{0, 0, s.world.screen.width, s.world.screen.height});
    const Point placed{std::clamp(x, desk.left, desk.right - 1),
                       std::clamp(y, desk.top, desk.bottom - 1)};
    std::string detail = pointText({x, y});
    if (placed.x != x || placed.y != y) {
        detail += " (clamped to " + pointText(placed) + ")";
    }
    s.world.pointer = placed;
    s.call("SetCursorPos", detail);
    return true;
}

void mouse_event(std::uint32_t flags, std::int32_t dx, std::int32_t dy, std::uint32_t data,
                 std::uintptr_t extraInfo) {
    auto& s = state();
    constexpr std::uint32_t move = 0x0001;
    if ((flags & move) != 0) {
        s.world.pointer.x += dx;
        s.world.pointer.y += dy;
    }
    std::ostringstream detail;
    detail << "flags=" << flags << " dx=" << dx << " dy=" << dy << " data=" << data
           << " extra=" << extraInfo << " at " << pointText(s.world.pointer);
    s.call("mouse_event", detail.str());
}

} // namespace platform
