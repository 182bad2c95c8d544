#!/usr/bin/python3
"""What a Linux user who knows better than to fork on every tick would write instead of
Verrimot: one long-running Python script, with tkinter for the two boxes, pynput for the
pointer and the clicks, aplay for the cues, and a sleep until each tick's due time, so that
tick k falls at start + k x 2.5 s however long the ticks before it took. The benchmarks run
it beside verrimot to have the strongest peer to measure it against.

    verrimot-peer.py [SOUNDS]      SOUNDS: the folder with act.wav and deac.wav

Debian packages: python3-tk, python3-pynput, alsa-utils. They belong to the system's Python,
which the first line names, whichever python3 comes first on the PATH.
"""

import os
import subprocess
import sys
import time
import tkinter
from tkinter import messagebox

from pynput.mouse import Button, Controller

TITLE = "Verrimot"
NOTICE = ("You will have 5 seconds to start your video.  Moving the mouse after this message "
          "will deactivate the program.")
FAREWELL = "Verrimot is now deactivated.\n\nThank you for using Verrimot!"
PERIOD = 2.5


def play(sounds, name):
    """Starts aplay on the cue in the background, as the shell peer does."""
    return subprocess.Popen(["aplay", "-q", os.path.join(sounds, f"{name}.wav")])


def sleep_until(moment):
    time.sleep(max(0.0, moment - time.monotonic()))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    sounds = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "resources")

    root = tkinter.Tk()
    root.withdraw()  # only the boxes show
    messagebox.showinfo(TITLE, NOTICE, parent=root)
    root.update()  # lets the box's window go before the pause
    time.sleep(5)

    mouse = Controller()
    width, height = root.winfo_screenwidth(), root.winfo_screenheight()
    # Half the width and 470/1080 of the height, halves to the even pixel, as Verrimot rounds.
    point = (round(width / 2), round(height * 470 / 1080))
    mouse.position = point
    cue = play(sounds, "act")
    time.sleep(1)

    start = time.monotonic()
    tick = 0
    while True:
        tick += 1
        sleep_until(start + tick * PERIOD)
        if tuple(mouse.position) != point:
            messagebox.showinfo(TITLE, FAREWELL, parent=root)
            root.update()
            cue.wait()
            play(sounds, "deac")
            time.sleep(1.5)
            return 0
        mouse.click(Button.left)


if __name__ == "__main__":
    sys.exit(main())
