/* Another program holding the pointer grabbed for a while, as a busy full-screen window may:
 * Wine's X11 driver refuses a warp it cannot take a grab of its own for.
 *
 *     grab_pointer SECONDS        (DISPLAY names the X display)
 *
 * Says "grabbed" once the server has granted the grab, and ends when it lets it go. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <X11/Xlib.h>

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(NULL);
    if (argc != 2 || display == NULL) {
        fprintf(stderr, "usage: grab_pointer SECONDS, with DISPLAY set\n");
        return 2;
    }
    const double seconds = atof(argv[1]);
    if (XGrabPointer(display, DefaultRootWindow(display), False, ButtonPressMask, GrabModeAsync,
                     GrabModeAsync, None, None, CurrentTime) != GrabSuccess) {
        fprintf(stderr, "grab_pointer: the server did not grant the grab\n");
        return 1;
    }
    XSync(display, False);
    printf("grabbed\n");
    fflush(stdout);
    struct timespec hold = {(time_t)seconds, (long)((seconds - (double)(time_t)seconds) * 1e9)};
    nanosleep(&hold, NULL);
    XUngrabPointer(display, CurrentTime);
    XCloseDisplay(display);
    return 0;
}
