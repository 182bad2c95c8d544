/* A test instrument, preloaded into verrimot (LD_PRELOAD) by the x11 suite's press-held
 * scenario: XTest's button event passed on unchanged, and the process stopped (SIGSTOP) right
 * after its first press has reached the X server, so that a signal can be sent while the button
 * is held, which no signal sent from outside could otherwise be sure to hit. In C, so that it
 * brings no C++ runtime of its own into the program, which has its own linked in. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>

#include <X11/Xlib.h>

typedef int (*FakeButton)(Display*, unsigned int, Bool, unsigned long);

int XTestFakeButtonEvent(Display* display, unsigned int button, Bool pressed,
                         unsigned long delay) {
    static int stopped = 0;
    FakeButton real = (FakeButton)dlsym(RTLD_NEXT, "XTestFakeButtonEvent");
    int result = real(display, button, pressed, delay);
    if (pressed && !stopped) {
        stopped = 1;
        XSync(display, False);
        raise(SIGSTOP);
    }
    return result;
}
