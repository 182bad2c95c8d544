// Logs every button and key press and release that reaches the X server, one line each, for
// the end-to-end suite of the native build.
//
// XTest input goes to the server, not through any window of ours, so the listener asks the
// server for raw device events on the root window (XInput2), which it delivers whoever ends up
// receiving the click. Each line: the seconds on CLOCK_MONOTONIC when it arrived, what it was,
// the button or key code, and the pointer's root position at that moment:
//     12345.678901 press 1 960 470
// "ready" is written first, once the server has taken the selection.
#include <cstdio>
#include <ctime>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace {

double monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

const char* kindOf(int type) {
    switch (type) {
    case XI_RawButtonPress:
        return "press";
    case XI_RawButtonRelease:
        return "release";
    case XI_RawKeyPress:
        return "keypress";
    default:
        return "keyrelease";
    }
}

} // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "xi_listener: cannot open display\n");
        return 2;
    }
    int opcode = 0;
    int eventBase = 0;
    int errorBase = 0;
    int major = 2;
    int minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &eventBase, &errorBase) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        std::fprintf(stderr, "xi_listener: the server has no XInput 2.2\n");
        return 2;
    }
    const Window root = XDefaultRootWindow(display);
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(display, root, &mask, 1);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);

    for (;;) {
        XEvent event{};
        XNextEvent(display, &event); // ends the process when the server goes away
        XGenericEventCookie& cookie = event.xcookie;
        if (cookie.type != GenericEvent || cookie.extension != opcode ||
            !XGetEventData(display, &cookie)) {
            continue;
        }
        const double arrived = monotonicNow();
        const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
        Window rootReturn = 0;
        Window child = 0;
        int x = 0;
        int y = 0;
        int windowX = 0;
        int windowY = 0;
        unsigned int buttons = 0;
        XQueryPointer(display, root, &rootReturn, &child, &x, &y, &windowX, &windowY, &buttons);
        std::printf("%.6f %s %d %d %d\n", arrived, kindOf(cookie.evtype), raw->detail, x, y);
        std::fflush(stdout);
        XFreeEventData(display, &cookie);
    }
}
