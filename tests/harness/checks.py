"""The checks every desktop suite makes of a session, in one place: its times against the time
line (timeline.py), its cues against the WAVE resources, and its end after the farewell.

A suite's run object gives: .args.resources (the resources folder), .capture (the ALSA capture
file of its HOME), dismiss(window, what) (returns when the user's key or click was made),
wait_for_end(timeout, what) (returns (exit code, when it ended)) and stderr().
"""

import os

import desktop
from desktop import expect
from timeline import CLOSING_PAUSE

# Tolerances for a machine that other tests share.
EARLY = 0.02  # how much earlier than due something may seem to come
LATE = 0.5  # how much later than due a single event may come
PERIOD_SLACK = 0.1  # how far two clicks may be from one period apart


def expect_about(what, measured, due, late=LATE):
    """Prints what was measured; it must be no earlier than due (less EARLY) and no later
    than due + late."""
    print(f"{what}: {measured:.3f} s (due {due:g} s)")
    expect(due - EARLY <= measured <= due + late, f"{what} was {measured:.3f} s, due {due:g} s")


def expect_cues(run, names):
    """The cues played so far are these, each the samples of its WAVE resource exactly."""
    want = [desktop.wav_data(os.path.join(run.args.resources, f"{n}.wav")) for n in names]
    got = desktop.captured_sound(run.capture)
    expect(len(got) == len(want), f"expected the cues {names}, captured {len(got)} playbacks")
    for name, played, cue in zip(names, got, want):
        expect(played == cue, f"the {name} cue played {len(played)} bytes, which differ from "
               f"its {len(cue)} bytes of samples")


def end_after_farewell(run, farewell, cues=("act", "deac")):
    """Dismisses the farewell; the process must end with exit code 0 after the closing pause,
    having played the cues and written nothing to standard error."""
    dismissed = run.dismiss(farewell, "the farewell box")
    code, ended = run.wait_for_end(CLOSING_PAUSE + 3, "the program to end after the farewell")
    print(f"exit code {code}")
    expect(code == 0, f"the program ended with exit code {code}, expected 0")
    expect_about("end after the farewell was dismissed", ended - dismissed, CLOSING_PAUSE)
    if cues:
        expect_cues(run, list(cues))
    expect(run.stderr() == "", f"the program wrote to standard error: {run.stderr()!r}")
