"""What every end-to-end suite and the benchmarks expect of the program, in one place: its time
line, counted from the moment the user dismisses the start-up notice, and its boxes' title and
texts."""

import functools
import re
import subprocess

TITLE = "Verrimot"  # of both boxes
NOTICE = (
    "You will have 5 seconds to start your video.  "
    "Moving the mouse after this message will deactivate the program."
)
FAREWELL = "Verrimot is now deactivated.\n\nThank you for using Verrimot!"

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
