// The rule of where the pointer is, from the casts' frames and the input's times (see the header).
#include "platform/linux/input/gnome/pointer_tracker.h"

#include <algorithm>
#include <utility>

namespace lnx::input::gnome {

PointerTracker::PointerTracker(std::size_t casts, std::size_t primary)
    : primary_(primary)
    , heardSinceResumed_(casts, false)
    , heardSinceLooked_(casts, false) {}

void PointerTracker::placed(Position position) {
    // Older than any frame that can replace it: only one recorded after the placement reached
    // mutter does.
    known_ = Known{primary_, position, Clock::time_point::min()};
    placing_ = true;
    whilePlacing_.reset();
}

void PointerTracker::input(Clock::time_point at) {
    lastInput_ = lastInput_ ? std::max(*lastInput_, at) : at;
    placing_ = false;
    shownSinceInput_ = false;
    // A frame of the placement can come before mutter's word that it handled it: recorded
    // since, it shows where mutter put the pointer.
    if (const std::optional<Known> frame = std::exchange(whilePlacing_, std::nullopt);
        frame && frame->recorded >= *lastInput_) {
        known_ = frame;
        shownSinceInput_ = true;
    }
}

namespace {

bool allHeard(const std::vector<bool>& heard) {
    return std::all_of(heard.begin(), heard.end(), [](bool one) { return one; });
}

} // namespace

void PointerTracker::resumed(Clock::time_point at) {
    // A look started while input is settled leaves it settled: what the look shows counts, but
    // the answer does not wait for it.
    if (placing_ || inputUnsettled(at)) {
        resumed_ = at;
        std::fill(heardSinceResumed_.begin(), heardSinceResumed_.end(), false);
    }
    looked_ = at;
    std::fill(heardSinceLooked_.begin(), heardSinceLooked_.end(), false);
}

void PointerTracker::seen(std::size_t cast, std::optional<Position> position,
                          Clock::time_point recorded) {
    if (cast >= heardSinceResumed_.size()) {
        return;
    }
    if (recorded >= resumed_) {
        heardSinceResumed_[cast] = true;
    }
    if (looked_ && recorded >= *looked_) {
        heardSinceLooked_[cast] = true;
    }
    if (placing_ && position && (!whilePlacing_ || recorded >= whilePlacing_->recorded)) {
        whilePlacing_ = Known{cast, *position, recorded};
    }
    if (placing_ || !position) {
        // Before the placement reached mutter the frames show the old spot (which of them do
        // not, mutter's word of when it handled the placement says); a frame without the
        // pointer: not on this monitor, or hidden, where it was unless another cast shows it.
        return;
    }
    const bool sinceInput = !lastInput_ || recorded >= *lastInput_;
    if (!sinceInput && known_ && known_->recorded == Clock::time_point::min()) {
        return; // maybe from before the placement, which no frame has shown yet
    }
    // The pointer is where the newest frame shows it. A running cast's frame of a move may be
    // recorded before the idle monitor's word of it came, and still show the move; but only a
    // frame recorded since the input says where the input left the pointer.
    if (!known_ || recorded >= known_->recorded) {
        known_ = Known{cast, *position, recorded};
    }
    if (sinceInput) {
        shownSinceInput_ = true;
    }
}

bool PointerTracker::inputUnsettled(Clock::time_point now) const {
    return lastInput_ && (now < *lastInput_ + settle || !allHeard(heardSinceResumed_));
}

bool PointerTracker::needsCasts(Clock::time_point now) const {
    if (placing_ || inputUnsettled(now)) {
        return true;
    }
    if (!looked_) {
        return false;
    }
    // A look lasts until every cast has sent a frame, or gives up after as long as input would
    // take to settle: a cast that sends nothing is found out by the next input.
    const bool looking = !allHeard(heardSinceLooked_) && now < *looked_ + settle;
    return looking || now >= *looked_ + lookAgain;
}

PointerTracker::Answer PointerTracker::answer(Clock::time_point now) const {
    if (!known_) {
        return {Where::elsewhere, {}};
    }
    if (placing_ || (lastInput_ && !shownSinceInput_ && inputUnsettled(now))) {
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

std::optional<Clock::time_point> PointerTracker::nextLook() const {
    if (!looked_) {
        return std::nullopt;
    }
    return *looked_ + lookAgain;
}

} // namespace lnx::input::gnome
