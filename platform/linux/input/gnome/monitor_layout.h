// GNOME's monitors as mutter's DisplayConfig describes them, and what a change of them means for
// the watch. Kept apart from the bus so that the rule can be tested on its own.
//
// The program clicks the primary monitor's click point and knows where the pointer is from a
// cast of every monitor. Once another monitor is the primary one, a monitor has come or gone, or
// one has a new size, scale or rotation (mutter stops its cast then), the clicks would go to the
// wrong monitor or the casts no longer cover the desktop: the watch ends. Monitors that only moved
// keep their casts, but mutter may have moved the pointer with them, so the casts look again.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace lnx::input::gnome {

// One logical monitor: a place of the desktop, shown by one or more mirrored connectors, of
// which the first names it.
struct Monitor {
    std::string connector;
    std::int32_t x = 0; // its place in the desktop's layout
    std::int32_t y = 0;
    std::int32_t width = 0; // its current mode, in device pixels
    std::int32_t height = 0;
    double scale = 1.0;
    std::uint32_t transform = 0;
    bool primary = false;
};

using MonitorLayout = std::vector<Monitor>;

enum class LayoutChange {
    none,  // nothing the watch depends on
    moved, // the same monitors at new places
    ended, // the watch cannot go on
};

inline LayoutChange compare(const MonitorLayout& before, const MonitorLayout& after) {
    if (before.size() != after.size()) {
        return LayoutChange::ended;
    }
    bool moved = false;
    for (const Monitor& old : before) {
        const auto now = std::find_if(after.begin(), after.end(), [&](const Monitor& monitor) {
            return monitor.connector == old.connector;
        });
        if (now == after.end() || now->primary != old.primary || now->width != old.width ||
            now->height != old.height || now->scale != old.scale ||
            now->transform != old.transform) {
            return LayoutChange::ended;
        }
        moved = moved || now->x != old.x || now->y != old.y;
    }
    return moved ? LayoutChange::moved : LayoutChange::none;
}

// The primary monitor, or nullptr if mutter names none.
inline const Monitor* primaryOf(const MonitorLayout& layout) {
    const auto found = std::find_if(layout.begin(), layout.end(),
                                    [](const Monitor& monitor) { return monitor.primary; });
    return found == layout.end() ? nullptr : &*found;
}

} // namespace lnx::input::gnome
