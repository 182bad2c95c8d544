// Modal message boxes on the simulated desktop.
//
// Implemented:
//  [X] messageBox: recorded with its text, style and title; open until the script dismisses it,
//      delivering the ticks that come due meanwhile, as a real box's loop does; or failing, as
//      one that cannot be shown does (no display, no memory), when the script says so.
// Not implemented:
//  [ ] answers other than OK, and placement: a simulated box is nowhere on the screen.
#include "platform/platform.h"
#include "platform/sim/sim_state.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace platform {

using sim::detail::state;

int messageBox(std::string_view text, std::int32_t style, std::string_view title) {
    auto& s = state();
    const int index = s.boxesOpened++;
    if (s.world.failingBox == index) {
        s.call("MessageBox failed", sim::detail::quoted(text));
        throw std::runtime_error("the box cannot be shown");
    }
    const auto scripted = s.world.boxDelays.find(index);
    const double closeAt =
        s.now + (scripted != s.world.boxDelays.end() ? scripted->second : s.world.boxDelay);
    s.call("MessageBox", "style=" + std::to_string(style) + " title=" + sim::detail::quoted(title) +
                             " text=" + sim::detail::quoted(text));
    // A modal box runs its own loop: ticks that come due while it is open are delivered.
    for (;;) {
        s.dispatchDue();
        if (s.now >= closeAt) {
            break;
        }
        s.advanceTo(std::min(closeAt, s.nextTimerDue()));
    }
    s.call("MessageBox returned", "OK");
    return 1;
}

} // namespace platform
