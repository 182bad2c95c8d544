"""What every end-to-end suite and the benchmarks expect of the program, in one place: its time
line, counted from the moment the user dismisses the start-up notice, its boxes' title and
texts, and what it says where no box can show."""

import functools
import re
import subprocess

TITLE = "Verrimot"  # of every box
NOTICE = (
    "You will have 5 seconds to start your video.  "
    "Moving the mouse after this message will deactivate the program."
)
FAREWELL = "Verrimot is now deactivated.\n\nThank you for using Verrimot!"
# ... and the box of a start made while Verrimot runs.
ALREADY_RUNNING = "Verrimot is already running.  Moving the mouse will deactivate it."

POINTER_PLACED = 5.0  # the five-second pause, then the pointer on the click point
FIRST_TICK = 8.5  # the 5 s and 1 s pauses, then one period
PERIOD = 2.5  # between ticks
CLOSING_PAUSE = 1.5  # from the farewell's dismissal to the end of the process


@functools.cache
def sessions_it_works_in(verrimot):
    """The program's own sentence naming the sessions it works in ("It works in X11 sessions,
    GNOME's Wayland session, ..."), as its --help prints it, on one line and without the
    "; it refuses ..." that follows there: its refusals name the same sessions."""
    done = subprocess.run([verrimot, "--help"], stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=20, check=True)
    found = re.search(r"(It works in .+?); it refuses", " ".join(done.stdout.split()))
    if found is None:
        raise AssertionError(f"verrimot --help names no sessions it works in: {done.stdout!r}")
    return found.group(1)


# The title of the desktop notification that stands for a box where none can show.
CANNOT_START = "Verrimot cannot start"
# How each kind of session turns Xwayland on, as the program tells it: GNOME's, KDE Plasma's
# and the wlroots compositors' (sway's, labwc's).
TURN_ON_XWAYLAND = {
    "gnome": "GNOME's own session runs Xwayland whenever an X11 program starts; a GNOME started "
             "with --no-x11 does not: install the xwayland package if it is missing (sudo apt "
             "install xwayland), log out, choose GNOME on the login screen, log in",
    "kde": "KDE Plasma's own session starts KWin with Xwayland; a KWin started without "
           "--xwayland runs none: install the xwayland package if it is missing (sudo apt "
           "install xwayland), log out, choose Plasma on the login screen, log in",
    "wlr": "sway and labwc run Xwayland once the xwayland package is installed, sway only if "
           "its configuration does not say \"xwayland disable\": install that package (sudo apt "
           "install xwayland), write \"xwayland enable\" in place of \"xwayland disable\" in "
           "sway's configuration (~/.config/sway/config), log out and in again",
}


def no_xwayland(session, reason):
    """What the program says in a Wayland session it works in whose compositor runs no
    Xwayland (session: a key of TURN_ON_XWAYLAND), reason being why no X display could be
    opened ("DISPLAY is not set", "cannot open display ':1'")."""
    return ("Verrimot needs Xwayland in this Wayland session: its messages are X11 windows, "
            "which a Wayland session shows through Xwayland, and this session does not run it "
            f"({reason}). {TURN_ON_XWAYLAND[session]}, and start Verrimot again.")
