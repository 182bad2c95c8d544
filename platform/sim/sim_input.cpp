// The pointer and synthetic input on the simulated desktop.
//
// Implemented:
//  [X] GetCursorPos: the world's pointer, as the placement's rule has the program see it
//      (platform/shared/pointer_placement.h); refused from the time the script says.
//  [X] SetCursorPos: clamped to the desktop, as Windows clamps it; off the point asked for, or
//      refused, as the script says; read back and made once more after a pause of virtual time
//      where it was not made, by the rule every backend follows.
//  [X] mouse_event: recorded with where the pointer is; a move flag moves it by dx, dy.
// Not implemented:
//  [ ] button mappings and real input devices: the scripted user moves the pointer directly.
#include "platform/platform.h"
#include "platform/sim/sim_state.h"

#include <algorithm>
#include <chrono>
#include <optional>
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
    point = s.placement.seen(s.world.pointer);
    std::string detail = "-> " + pointText(point);
    if (point.x != s.world.pointer.x || point.y != s.world.pointer.y) {
        detail += " (the pointer at " + pointText(s.world.pointer) + ")";
    }
    s.call("GetCursorPos", detail);
    return true;
}

bool SetCursorPos(std::int32_t x, std::int32_t y) {
    auto& s = state();
    const sim::Rect desk =
        s.world.desktop.value_or(sim::Rect{0, 0, s.world.screen.width, s.world.screen.height});
    std::string detail = pointText({x, y});
    int placements = 0;
    const auto place = [&](Point to) {
        if (placements++ > 0) {
            detail += ", placed at " + pointText(to);
        }
        if (s.world.placementRefusals > 0) {
            --s.world.placementRefusals;
            detail += " (refused)";
            return true;
        }
        const Point clamped{std::clamp(to.x, desk.left, desk.right - 1),
                            std::clamp(to.y, desk.top, desk.bottom - 1)};
        const Point put{std::clamp(clamped.x + s.world.placementOff.x, desk.left, desk.right - 1),
                        std::clamp(clamped.y + s.world.placementOff.y, desk.top, desk.bottom - 1)};
        if (clamped.x != to.x || clamped.y != to.y) {
            detail += " (clamped to " + pointText(clamped) + ")";
        } else if (put.x != to.x || put.y != to.y) {
            detail += " (put at " + pointText(put) + ")";
        }
        s.world.pointer = put;
        return true;
    };
    const auto readBack = [&s] { return std::optional<Point>(s.world.pointer); };
    const auto pause = [&] {
        const std::chrono::duration<double> length = shared::PointerPlacement::retryPause;
        detail += ", a pause";
        s.advanceTo(s.now + length.count());
    };
    const bool placed = s.placement.place(Point{x, y}, place, readBack, pause);
    s.call("SetCursorPos", detail);
    return placed;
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
