// The rule of where the pointer is, from the casts' frames and the input's times (see the header).
#include "platform/linux/input/gnome/pointer_tracker.h"

#include <algorithm>

namespace lnx::input::gnome {

PointerTracker::PointerTracker(std::size_t casts, std::size_t primary)
    : primary_(primary)
    , heardSinceResumed_(casts, false) {}

void PointerTracker::placed(Position position) {
    // Older than any frame that can replace it: only one recorded after the placement reached
    // mutter does.
    known_ = Known{primary_, position, Clock::time_point::min()};
    placing_ = true;
}

void PointerTracker::input(Clock::time_point at) {
    lastInput_ = lastInput_ ? std::max(*lastInput_, at) : at;
    placing_ = false;
    shownSinceInput_ = false;
}

void PointerTracker::resumed(Clock::time_point at) {
    resumed_ = at;
    std::fill(heardSinceResumed_.begin(), heardSinceResumed_.end(), false);
}

void PointerTracker::seen(std::size_t cast, std::optional<Position> position,
                          Clock::time_point recorded) {
    if (cast >= heardSinceResumed_.size()) {
        return;
    }
    if (recorded >= resumed_) {
        heardSinceResumed_[cast] = true;
    }
    // A frame recorded before the last input shows what the input may have changed since.
    if (placing_ || (lastInput_ && recorded < *lastInput_)) {
        return;
    }
    if (!position) {
        return; // not on this monitor, or hidden: where it was, unless another cast shows it
    }
    if (!known_ || recorded >= known_->recorded) {
        known_ = Known{cast, *position, recorded};
    }
    shownSinceInput_ = true;
}

bool PointerTracker::needsCasts(Clock::time_point now) const {
    if (placing_) {
        return true;
    }
    if (!lastInput_) {
        return false;
    }
    const bool heardAll = std::all_of(heardSinceResumed_.begin(), heardSinceResumed_.end(),
                                      [](bool heard) { return heard; });
    return now < *lastInput_ + settle || !heardAll;
}

PointerTracker::Answer PointerTracker::answer(Clock::time_point now) const {
    if (!known_) {
        return {Where::elsewhere, {}};
    }
    if (placing_ || (lastInput_ && !shownSinceInput_ && needsCasts(now))) {
        return {Where::unsettled, {}};
    }
    if (known_->cast != primary_) {
        return {Where::elsewhere, {}};
    }
    return {Where::primary, known_->position};
}

Clock::time_point PointerTracker::settlesBy() const {
    return lastInput_ ? *lastInput_ + settle : Clock::time_point::min();
}

} // namespace lnx::input::gnome
