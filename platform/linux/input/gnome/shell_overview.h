// GNOME Shell's overview, which the program leaves before it shows a box.
//
// While the overview shows, GNOME Shell keeps the keyboard for its search: a window that opens
// then gets no key, and the user's Return, meant for the box, goes to the search and may start
// whatever it found. A program started from the overview has it left for it by the shell; the
// program leaves it itself otherwise (the session opened in it with the program among its
// start-up programs, or the user opened it as the program started), through the shell's
// OverviewActive property, which GNOME Shell 43 to 48 lets any client set, unlike its other
// calls.
#pragma once

#include "platform/linux/input/sd_bus.h"

namespace lnx::input::gnome {

// Asks GNOME Shell to leave its overview, without waiting for its answer: nothing happens where
// the overview does not show, or where no GNOME Shell runs (bare mutter, another shell on it).
void leaveOverview(BusConnection& bus);

} // namespace lnx::input::gnome
