// The primary monitor, in root-window pixels: where the program's screen lies on the X screen.
#pragma once

#include <X11/Xlib.h>

namespace x11 {

struct MonitorArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The monitor XRandR marks as primary, or the whole screen where none is marked (or the server
// has no RandR 1.5).
MonitorArea primaryMonitor(Display* display);

} // namespace x11
