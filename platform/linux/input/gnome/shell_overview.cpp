// GNOME Shell's overview left (see the header).
//
// Implemented:
//  [X] leaving the overview, sent without waiting for the answer.
// Not implemented:
//  [ ] the shell's modal dialogs (the run dialog, polkit's): they keep every click and key, and
//      no call can close them; a box opens behind one, as any window does.
#include "platform/linux/input/gnome/shell_overview.h"

namespace lnx::input::gnome {

void leaveOverview(BusConnection& bus) {
    // A shell that is not there answers with an error nobody waits for.
    bus.send("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Set", "ssv",
             "org.gnome.Shell", "OverviewActive", "b", 0);
}

} // namespace lnx::input::gnome
