// The program's own placement of the pointer, and what "unmoved" means after it: where the
// system put the pointer. Every backend places the pointer and reads it through this, so that the
// rule is the same on X11, in each Wayland session and on Windows.
//
// The movement watch compares every reading with the text of the point the program placed the
// pointer on, and counts on reading exactly that point back for as long as nobody moves the
// mouse. A system need not put the pointer exactly there: sway and labwc keep it a device pixel
// off at some fractional scales (1279,626 for 1280,627 of a 2560 x 1440 output at 175 %), and
// Wine's X11 driver refuses a warp without an exclusive grab while its server goes on as if it
// had been made. So after its placement a backend reads the pointer back, once the system has
// handled the placement. A reading within rounding of the point asked for is where the system
// put the pointer: the reference. A reading farther off is a placement that was not made, and it
// is made once more after a short pause; if that one is not made either, there is no reference,
// and the first reading says the pointer is elsewhere, as it is.
//
// From then on a reading at the reference is reported as the point asked for, and a reading at
// the point asked for as the reference: the two trade places, so that one position, where the
// system put the pointer, reads as unmoved, and any other one reads as a position of its own.
#pragma once

#include "platform/platform.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace shared {

class PointerPlacement {
public:
    // How far off the point asked for, on either axis, a reading may be and still be the
    // system's rounding of it: a logical pixel is 2.25 device pixels at 225 %.
    static constexpr std::int32_t roundingReach = 2;
    // The pause before a placement that was not made is made once more: long enough for a grab
    // that another program held for a moment (a window manager's, a full-screen window's) to end.
    static constexpr std::chrono::milliseconds retryPause{100};

    // Places the pointer at asked. place(point) is the system's own placement (false when it
    // refused); readBack() is where the pointer is once the system has handled it (nothing when
    // the system cannot tell); pause() waits retryPause. Returns whether the pointer is where it
    // was asked to go, or within rounding of it.
    template <class Place, class ReadBack, class Pause>
    bool place(platform::Point asked, Place place, ReadBack readBack, Pause pause);

    // A reading of the pointer as the program is to see it.
    [[nodiscard]] platform::Point seen(platform::Point reading) const;

    // Whether reading is within the system's rounding of asked.
    static bool withinRounding(platform::Point reading, platform::Point asked);

private:
    struct Reference {
        platform::Point asked;
        platform::Point placed; // where the system put the pointer for it
    };
    std::optional<Reference> reference_;
};

template <class Place, class ReadBack, class Pause>
bool PointerPlacement::place(platform::Point asked, Place place, ReadBack readBack, Pause pause) {
    reference_.reset();
    std::optional<platform::Point> reading;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0) {
            pause();
            // From where the pointer was read: a system that took the refused placement for made
            // (Wine's server) passes a placement on to its driver only when it is a move.
            if (reading) {
                place(*reading);
            }
        }
        const bool taken = place(asked);
        reading = readBack();
        if (taken && !reading) {
            return true; // where asked, as far as anyone can tell
        }
        if (taken && withinRounding(*reading, asked)) {
            reference_ = Reference{asked, *reading};
            return true;
        }
    }
    return false;
}

} // namespace shared
