// What a reading of the pointer says after the program's own placement (see the header).
#include "platform/shared/pointer_placement.h"

#include <cstdlib>

namespace shared {

bool PointerPlacement::withinRounding(platform::Point reading, platform::Point asked) {
    const auto near = [](std::int64_t a, std::int64_t b) {
        return std::llabs(a - b) <= roundingReach;
    };
    return near(reading.x, asked.x) && near(reading.y, asked.y);
}

platform::Point PointerPlacement::seen(platform::Point reading) const {
    if (!reference_) {
        return reading;
    }
    const auto same = [](platform::Point a, platform::Point b) { return a.x == b.x && a.y == b.y; };
    if (same(reading, reference_->placed)) {
        return reference_->asked;
    }
    if (same(reading, reference_->asked)) {
        return reference_->placed;
    }
    return reading;
}

} // namespace shared
