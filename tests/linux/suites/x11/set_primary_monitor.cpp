// Declares a primary monitor on the X display (RandR 1.5), for the end-to-end suite:
//     set_primary_monitor WIDTHxHEIGHT+X+Y
// so that the program's screen lies away from the root window's origin, as on a desktop with a
// second monitor left of or above the primary one.
#include <cstdio>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

int main(int argc, char** argv) {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    if (argc != 2 || std::sscanf(argv[1], "%dx%d+%d+%d", &width, &height, &x, &y) != 4) {
        std::fprintf(stderr, "usage: set_primary_monitor WIDTHxHEIGHT+X+Y\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "set_primary_monitor: cannot open display\n");
        return 2;
    }
    int major = 0;
    int minor = 0;
    if (XRRQueryVersion(display, &major, &minor) == 0 || (major == 1 && minor < 5)) {
        std::fprintf(stderr, "set_primary_monitor: the server has no RandR 1.5\n");
        return 2;
    }
    XRRMonitorInfo monitor{};
    monitor.name = XInternAtom(display, "verrimot-test-primary", False);
    monitor.primary = True;
    monitor.x = x;
    monitor.y = y;
    monitor.width = width;
    monitor.height = height;
    monitor.mwidth = width * 254 / 960; // millimetres at 96 dpi
    monitor.mheight = height * 254 / 960;
    XRRSetMonitor(display, XDefaultRootWindow(display), &monitor);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
