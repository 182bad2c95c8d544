"""What every end-to-end suite and the benchmarks expect of the program, in one place: its time
line, counted from the moment the user dismisses the start-up notice, and its boxes' title and
texts."""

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
