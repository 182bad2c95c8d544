// Where the boxes open and how large they are drawn there, from the X server's primary monitor
// and the input path the backend holds; beside them, in linux_screen.cpp, the platform's screen
// calls.
#pragma once

#include "platform/linux/primary_monitor.h"

namespace lnx {

// The monitor the boxes open on: the one Xwayland names after the input path's output, where
// the path works on one, else the primary one.
MonitorArea boxMonitor();

// How many times larger than at 100 % the desktop draws its dialogs on an X monitor, 1 to 4: in
// an X11 session from Xft.dpi over 96 (desktops at 200 % set it to 192) or GDK_SCALE where that
// is set, and in a Wayland session from the X pixels per logical pixel the compositor gives X
// clients there, where they draw in the output's device pixels; whichever is the larger.
double desktopScale(const MonitorArea& monitor);

} // namespace lnx
