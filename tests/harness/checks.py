"""The checks every desktop suite makes of a session, in one place: its times against the time
line (timeline.py), its cues against the WAVE resources, its end after the farewell, and the
files it leaves as they were.

A suite's run object gives: .args.resources (the resources folder), .sound (the session's
PipeWire, whose output is recorded: pipewire_sound.PipeWireSound), .process (the program's
Popen), dismiss(window, what) (returns when the user's key or click was made),
wait_for_end(timeout, what) (returns (exit code, when it ended)), stderr() and
buttons_since(since) (the presses and releases of the program's clicks seen since then).
"""

import os
import signal
import stat
import time

import desktop
from desktop import expect
from timeline import CLOSING_PAUSE

# Tolerances for a machine that other tests share.
EARLY = 0.02  # how much earlier than due something may seem to come
LATE = 0.5  # how much later than due a single event may come
PERIOD_SLACK = 0.1  # how far two clicks may be from one period apart
# How much longer than its due time a wait goes on before it gives up: room for a machine busy
# with other work. Whether something came in time is the timing checks' to say, from the times
# it was seen, not the wait's.
WAIT = 30.0


def expect_about(what, measured, due, late=LATE):
    """Prints what was measured, a time or a desktop.Moment that was looked for; it must be no
    earlier than due (less EARLY) and no later than due + late. Of a Moment, only one that came
    surely too early or too late fails: the looks' own slowness is no fault of the program's."""
    if isinstance(measured, desktop.Moment):
        print(f"{what}: {measured} (due {due:g} s)")
        expect(measured.by >= due - EARLY and measured.after <= due + late,
               f"{what} was {measured}, due {due:g} s")
        return
    print(f"{what}: {measured:.3f} s (due {due:g} s)")
    expect(due - EARLY <= measured <= due + late, f"{what} was {measured:.3f} s, due {due:g} s")


def expect_cues(run, names):
    """The cues the session's output has played so far are these, whole and in this order,
    each the samples of its WAVE resource exactly, and nothing else played."""
    run.sound.expect_played(
        [(n, desktop.wav_data(os.path.join(run.args.resources, f"{n}.wav"))) for n in names])


def expect_own_message(said, what):
    """Standard error holds the program's own message and nothing else: one line, in its words
    (they name Verrimot first), with no line of a library's (ALSA, PipeWire, libwayland, FLTK,
    Xlib) before or after it."""
    expect(said.startswith("Verrimot ") and said.endswith("\n") and said.count("\n") == 1,
           f"{what}: standard error is not the program's one message: {said!r}")


def end_after_farewell(run, farewell, cues=("act", "deac"), late=LATE, **dismissal):
    """Dismisses the farewell (dismissal: how, for run.dismiss); the process must end with exit
    code 0 after the closing pause (no later than late after it), having played the cues and
    written nothing to standard error."""
    dismissed = run.dismiss(farewell, "the farewell box", **dismissal)
    code, ended = run.wait_for_end(CLOSING_PAUSE + WAIT, "the program to end after the farewell")
    print(f"exit code {code}")
    expect(code == 0, f"the program ended with exit code {code}, expected 0")
    expect_about("end after the farewell was dismissed", ended - dismissed, CLOSING_PAUSE, late)
    if cues:
        expect_cues(run, list(cues))
    expect(run.stderr() == "", f"the program wrote to standard error: {run.stderr()!r}")


def end_by_signal(run, number, what):
    """Sends the running program the signal number: it must end at once, killed by that very
    signal (the status a parent or a session manager reads), having written nothing, and no
    press or release may come after the signal."""
    sent = time.monotonic()
    run.process.send_signal(number)
    code, ended = run.wait_for_end(3, f"{what}: the program to end")
    print(f"{what}: exit status {code}, {ended - sent:.3f} s after the signal")
    expect(code == -number, f"{what}: exit status {code}, expected {-number} (the signal "
           f"{signal.Signals(number).name})")
    expect(run.stderr() == "", f"{what}: the program wrote {run.stderr()!r}")
    after = run.buttons_since(sent)
    expect(not after, f"{what}: clicks after the signal: {after}")


class ProgramFolders:
    """The folders a run of the program could write into, each one the test's own: HOME, the
    XDG base folders (config, data, cache, state) and the working folder. .env names the first
    ones as a client's environment does; .cwd is the working folder; .home is HOME, where the
    suite puts what the run needs (the ALSA configuration) before it takes the listing."""

    VARIABLES = ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME")

    def __init__(self, work):
        base = os.path.join(work, "program")
        self.env = {name: os.path.join(base, name.lower()) for name in self.VARIABLES}
        self.cwd = os.path.join(base, "working-folder")
        self.home = self.env["HOME"]
        for folder in (*self.env.values(), self.cwd):
            os.makedirs(folder, exist_ok=True)

    def listing(self):
        """Every file and folder under the folders: {path: (kind, size, modification time)}."""
        entries = {}
        for top in (*self.env.values(), self.cwd):
            for folder, names, files in os.walk(top):
                for name in names + files:
                    path = os.path.join(folder, name)
                    info = os.lstat(path)
                    entries[path] = (stat.S_IFMT(info.st_mode), info.st_size, info.st_mtime_ns)
        return entries


def expect_nothing_written(folders, before, what):
    """Nothing under the folders was created, removed or changed since the listing before."""
    after = folders.listing()
    created = sorted(set(after) - set(before))
    removed = sorted(set(before) - set(after))
    changed = sorted(path for path in set(before) & set(after) if before[path] != after[path])
    print(f"{what}: {len(after)} entries under HOME, the XDG folders and the working folder, "
          f"{len(created)} created, {len(removed)} removed, {len(changed)} changed")
    expect(not (created or removed or changed),
           f"{what} wrote files: created {created}, removed {removed}, changed {changed}")
