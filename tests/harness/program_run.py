"""A run of the program on a test bed, as every desktop suite makes one: the program started
with folders of its own, its boxes waited for, its end awaited, and on a failure the evidence
printed. x11_bed.X11Run and wayland_session.WaylandRun are this run on their beds.

A run gives, besides what ProgramRun has: as_user_starts() (the desk as the user has it before a
start), start_video() (the user's video full screen, once the notice is dismissed),
click_point() and move_pointer(x, y) (in the coordinates the user moves in),
wait_for_placement(what) (the pointer on the click point, where the bed can tell) and
wait_for_clicks(count, since, timeout).

A bed gives: .env (a client's environment), .sound (the session's PipeWire), find_boxes() (the
program's boxes on the screen now), window_pid(window) (the process a window says it is
of), and show_evidence(folder) (what a failure leaves: the logs printed, the screen kept where
it can be).
"""

import os
import signal
import time

import desktop
from checks import LATE, ProgramFolders, end_by_signal
from desktop import Failure, expect
from timeline import FIRST_TICK, PERIOD


class ProgramRun:
    """The program on bed. Its HOME, XDG folders and working folder are its own, apart from
    the bed's, in which the session's other clients keep their state; its cues go to ALSA's
    default device, the bed's PipeWire."""

    def __init__(self, processes, args, work, bed):
        self.args, self.work, self.processes, self.bed = args, work, processes, bed
        self.folders = ProgramFolders(work)
        self.sound = bed.sound
        self.stderr_path = os.path.join(work, "stderr.txt")
        self.process = None
        self.boxes_seen = []

    def start(self, **environment):
        """Starts the program (environment: variables more or otherwise), as run.process."""
        self.process = self.start_another(self.stderr_path, **environment)

    def start_another(self, stderr_path, **environment):
        """Starts one more instance of the program; its Popen."""
        with open(stderr_path, "w") as stderr:
            return self.processes.start(
                [self.args.verrimot], env=dict(self.bed.env, **self.folders.env, **environment),
                cwd=self.folders.cwd, stderr=stderr)

    def wait_for_box(self, what, timeout, others=0):
        """Waits for a box of the program's that was not there before (boxes_seen) and checks
        it (expect_box, with the others boxes shown before it that may still be open); returns
        (its window, the desktop.Moment it showed)."""

        def new_boxes():
            if self.process is not None and self.process.poll() is not None:
                raise Failure(f"the program ended (exit code {self.process.returncode}) "
                              f"waiting for {what}: {self.stderr()!r}")
            return [w for w in self.bed.find_boxes() if w not in self.boxes_seen]

        found, seen = desktop.wait_for_moment(what, new_boxes, timeout)
        self.expect_box(found[0], what, others)
        self.boxes_seen.append(found[0])
        return found[0], seen

    def expect_box(self, window, what, others):
        """What each bed checks of a new box; nothing here."""

    def peak_rss(self):
        """The program's peak resident set so far in KiB (VmHWM), or None once it has ended.
        Not wait4's ru_maxrss: that also counts the test's own Python, from which the child
        was forked before it became the program."""
        try:
            with open(f"/proc/{self.process.pid}/status") as status:
                for line in status:
                    if line.startswith("VmHWM:"):
                        return int(line.split()[1])
        except OSError:
            pass
        return None

    def wait_for_end(self, timeout, what):
        """Waits for the program to end: (exit code, when it ended). Prints the peak RSS last
        seen before the end."""
        deadline = time.monotonic() + timeout
        peak = None
        while True:
            peak = self.peak_rss() or peak
            if self.process.poll() is not None:
                if peak is not None:
                    print(f"peak RSS of the program: {peak / 1024:.1f} MiB")
                return self.process.returncode, time.monotonic()
            if time.monotonic() >= deadline:
                raise Failure(f"timed out after {timeout:g} s waiting for {what}")
            time.sleep(0.005)

    def stderr(self):
        with open(self.stderr_path) as f:
            return f.read()

    def show_evidence(self, folder):
        """Prints what the program said and its state, then the bed's evidence; keeps what
        can be kept under folder."""
        os.makedirs(folder, exist_ok=True)
        state = ("not started" if self.process is None else "running"
                 if self.process.poll() is None else f"ended with {self.process.returncode}")
        print(f"the program: {state}; boxes seen: {self.boxes_seen}")
        if os.path.exists(self.stderr_path):
            print(f"--- stderr.txt ---\n{self.stderr()}", end="")
        self.bed.show_evidence(folder)


class SecondStart:
    """Verrimot started once more while run's program runs (in environment): the new start
    shows its box (the box of that process, beside the others boxes shown); end() dismisses
    it, and the new start must end with code 0, having said nothing on standard error.
    meanwhile() runs once the start is made, before its box shows."""

    def __init__(self, run, when, meanwhile=lambda: None, others=0, **environment):
        self.run = run
        self.what = f"the second start {when}"
        self.stderr_path = os.path.join(run.work, "stderr-second.txt")
        self.process = run.start_another(self.stderr_path, **environment)
        meanwhile()
        self.box, _ = run.wait_for_box(f"the box of {self.what}", 30, others=others)
        owner = run.bed.window_pid(self.box)
        expect(owner == str(self.process.pid), f"{self.what}: the new box is process "
               f"{owner}'s, not the new start's ({self.process.pid})")

    def end(self):
        self.run.dismiss(self.box, f"the box of {self.what}")
        # A later client may get the window id of this box.
        self.run.boxes_seen.remove(self.box)
        code = desktop.wait_for_exit(self.process, 15, f"{self.what} to end after its box")
        with open(self.stderr_path) as f:
            said = f.read()
        print(f"{self.what}: exit code {code}, standard error {said!r}")
        expect(code == 0, f"{self.what} ended with exit code {code}, expected 0")
        expect(said == "", f"{self.what} wrote to standard error: {said!r}")


# The phases of a run that differ in what is set up when an ending signal comes: a box and its
# loop, a pause with nothing shown, a pause with the activation cue's thread playing, the timer
# between ticks, the farewell's loop, the closing pause with the deactivation cue playing.
PHASES = ("the notice open", "the five-second pause", "the one-second pause, the cue playing",
          "watching, between two ticks", "the farewell open",
          "the closing pause, the cue playing")


def signal_in_phase(run, phase, number, before=None):
    """Starts the program as the user starts it, takes it to phase (one of PHASES), calls
    before() and sends it the signal number: it must end by that signal at once, having
    written nothing, with no click after it (checks.end_by_signal). The user starts the video
    once the notice is dismissed, and moves by a pixel for the farewell."""
    what = f"{signal.Signals(number).name} with {phase}"
    step = PHASES.index(phase)
    run.as_user_starts()
    run.start()
    notice, _ = run.wait_for_box(f"{what}: the notice", 20)
    if step >= 1:
        dismissed = run.dismiss(notice, f"{what}: the notice")
        run.start_video()
    if step == 1:
        time.sleep(1)
    if step >= 2:
        run.wait_for_placement(what)
    if step == 2:
        time.sleep(0.3)
    if step >= 3:
        run.wait_for_clicks(1, dismissed, FIRST_TICK + LATE + 3)
        time.sleep(0.5)
    if step >= 4:
        point = run.click_point()
        run.move_pointer(point[0] + 1, point[1])
        farewell, _ = run.wait_for_box(f"{what}: the farewell", PERIOD + 2)
    if step >= 5:
        run.dismiss(farewell, f"{what}: the farewell")
        time.sleep(0.5)
    if before:
        before()
    end_by_signal(run, number, what)


def run_scenario(processes, args, work, bed, scenario, name, run_class):
    """scenario(run) for a run (run_class) of the program on bed; on a failure, its evidence
    is printed (and kept under args.artifacts/name)."""
    run = None
    folder = os.path.join(args.artifacts, name)
    try:
        run = run_class(processes, args, work, bed)
        scenario(run)
    except BaseException:
        if run is not None:
            run.show_evidence(folder)
        else:
            os.makedirs(folder, exist_ok=True)
            bed.show_evidence(folder)
        raise
