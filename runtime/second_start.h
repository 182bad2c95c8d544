// The start of a Verrimot while another one runs on the same desktop: it would click on ticks
// of its own, and two trains of clicks at one point make a double click whenever their offset,
// taken modulo the period, falls within the double-click time (a web player's double click
// toggles full screen). So the second start touches nothing, says that Verrimot is already
// running, and ends. Each backend tells whether another one runs (its entry's claim on the
// desktop); what the second start then does is the same on every build.
#pragma once

#include <string_view>

namespace platform {

inline constexpr std::string_view alreadyRunning =
    "Verrimot is already running.  Moving the mouse will deactivate it.";

// An information box titled "Verrimot" saying so; when the user dismisses it the process ends
// with exit code 0: the program the user asked for runs, so the start has not failed.
[[noreturn]] void endAsSecondStart();

} // namespace platform
