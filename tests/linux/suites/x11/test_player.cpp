// The x11 suite's stand-in for a video player: a window over the whole screen that logs the
// button presses and releases it receives, as the X server delivers them to a window, that is
// after the user's pointer mapping (a left-handed mouse's primary button arrives as button 1).
// It stands for the player's page, not for a browser: tests/linux/suites/browser has the real one.
//
//     test_player [--fullscreen]
//
// With --fullscreen it asks the window manager for the full-screen state before it is mapped,
// as a browser's full-screen video does. It logs in the XInput listener's format, so the suite
// reads both the same way: "ready" once the window is mapped, then one line an event with the
// CLOCK_MONOTONIC seconds, the kind, the button or key code and the root position:
//     12345.678901 press 1 960 470
#include <cstdio>
#include <cstring>
#include <ctime>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

double monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void log(const char* kind, unsigned int code, int x, int y) {
    std::printf("%.6f %s %u %d %d\n", monotonicNow(), kind, code, x, y);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const bool fullscreen = argc > 1 && std::strcmp(argv[1], "--fullscreen") == 0;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "test_player: cannot open display\n");
        return 2;
    }
    const int screen = XDefaultScreen(display);
    const Window root = XRootWindow(display, screen);
    XWindowAttributes rootSize{};
    XGetWindowAttributes(display, root, &rootSize);
    const Window window =
        XCreateSimpleWindow(display, root, 0, 0, static_cast<unsigned int>(rootSize.width),
                            static_cast<unsigned int>(rootSize.height), 0,
                            XBlackPixel(display, screen), XWhitePixel(display, screen));
    XStoreName(display, window, "Test player");
    XSelectInput(display, window,
                 ButtonPressMask | ButtonReleaseMask | KeyPressMask | StructureNotifyMask);
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(display, window, &hints);
    if (fullscreen) {
        Atom state = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&state), 1);
    }
    XMapWindow(display, window);

    bool ready = false;
    for (;;) {
        XEvent event{};
        XNextEvent(display, &event); // ends the process when the server goes away
        switch (event.type) {
        case MapNotify:
            if (!ready) {
                ready = true;
                std::printf("ready\n");
                std::fflush(stdout);
            }
            break;
        case ButtonPress:
            log("press", event.xbutton.button, event.xbutton.x_root, event.xbutton.y_root);
            break;
        case ButtonRelease:
            log("release", event.xbutton.button, event.xbutton.x_root, event.xbutton.y_root);
            break;
        case KeyPress:
            log("keypress", event.xkey.keycode, event.xkey.x_root, event.xkey.y_root);
            break;
        default:
            break;
        }
    }
}
