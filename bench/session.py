"""One whole session of a program on an Xvfb of its own, with a scripted user, measured.

The user dismisses the notice, lets the ticks pass, moves the pointer by one pixel half-way
between two ticks, and dismisses the farewell box; the program then ends by itself. The
SYSCALL_TICKS ticks after the second click are strace's, which counts the program's system
calls (syscalls.py); the watched ticks come after them. All programs are run exactly alike: the
same screen, the same HOME (whose ALSA default device writes the cues into files, so nothing is
heard and every player opens the same device), the same user. xi_listener logs the clicks as the X server sees them; a TreeSampler reads the
program's costs from /proc all along; where perf works, `perf stat` also counts the watched
ticks alone, children included, switched on and off by the harness between two ticks.
"""

import os
import select
import subprocess
import time

import desktop
from desktop import Failure
from timeline import CLOSING_PAUSE, FIRST_TICK, PERIOD, TITLE
from xinput import Listener
from sampler import TreeSampler, read_stat, resident_split
import syscalls

SCREEN = (1920, 1080)
# The counters are switched at this offset after a click, when both programs are asleep.
BETWEEN_TICKS = PERIOD / 2
# And the pointer is moved a little after that, well before the next tick.
MOVE_AFTER = BETWEEN_TICKS + 0.15
PERF_EVENTS = "task-clock,context-switches"
LEFT_BUTTON = 1
# Ticks whose system calls are counted, before the watch: four periods are ten seconds.
SYSCALL_TICKS = 4
# Ticks of a session besides the watched ones: the first, and strace's.
EXTRA_TICKS = 1 + SYSCALL_TICKS


class Perf:
    """perf stat around the program, started with its counters off; on() and off() switch
    them through perf's control descriptors. counts() after the end: {event: value}."""

    def __init__(self, output):
        self.output = output
        self._control_read, self._control = os.pipe()
        self._ack, self._ack_write = os.pipe()

    def wrap(self, argv):
        return ["perf", "stat", "--delay=-1", "-x", ",", "-o", self.output, "-e", PERF_EVENTS,
                f"--control=fd:{self._control_read},{self._ack_write}", "--", *argv]

    def fds(self):
        return (self._control_read, self._ack_write)

    def started(self):
        """Lets go of perf's ends of the pipes once perf holds them."""
        for fd in self.fds():
            os.close(fd)
        self._control_read = self._ack_write = None

    def _command(self, word, timeout=5):
        os.write(self._control, f"{word}\n".encode())
        ready, _, _ = select.select([self._ack], [], [], timeout)
        if not ready or not os.read(self._ack, 16).startswith(b"ack"):
            raise Failure(f"perf did not acknowledge {word} within {timeout:g} s")

    def on(self):
        self._command("enable")

    def off(self):
        self._command("disable")

    def close(self):
        for fd in (self._control, self._ack, self._control_read, self._ack_write):
            if fd is not None:
                os.close(fd)

    def counts(self):
        found = {}
        with open(self.output) as f:
            for line in f:
                fields = line.strip().split(",")
                if len(fields) > 2 and fields[2] in PERF_EVENTS.split(","):
                    try:
                        found[fields[2]] = float(fields[0])
                    except ValueError:  # <not counted>, <not supported>
                        pass
        return found


def perf_works():
    """Whether perf can count this user's processes here (it may be missing, or forbidden in
    a container)."""
    try:
        done = subprocess.run(["perf", "stat", "-x", ",", "-o", os.devnull, "-e", PERF_EVENTS,
                               "--", "true"], stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=10)
    except (OSError, subprocess.TimeoutExpired):
        return False
    return done.returncode == 0


class Session:
    """What one session produced: the moments of the scripted user and of the program, the
    click times, the /proc samples and the perf counts of the watched ticks."""

    def __init__(self, name):
        self.name = name
        self.launched = self.notice_dismissed = self.farewell_dismissed = self.ended = None
        self.watch = None  # (from, to): half a period after the first and the last click
        self.clicks = []  # press times of the left button, oldest first
        self.samples = []
        self.perf = None
        self.syscalls = None  # a syscalls.Window over SYSCALL_TICKS ticks
        self.resident = None  # (file-backed, anonymous) bytes of the root at the watch's end
        self.exit_code = None


def find_workload(perf_pid, timeout=10):
    """The program perf started: its child, once that has become the program."""

    def child():
        for name in os.listdir("/proc"):
            if name.isdigit():
                stat = read_stat(int(name))
                if stat is not None and stat[1] == perf_pid:
                    try:
                        with open(f"/proc/{name}/comm") as f:
                            if f.read().strip() != "perf":
                                return int(name)
                    except OSError:
                        pass
        return None

    return desktop.wait_until("the program to start under perf", child, timeout)


def run(name, argv, work, listener_path, ticks, use_perf):
    """Runs argv through one whole session with ticks watched clicks; returns a Session."""
    os.makedirs(work, exist_ok=True)
    result = Session(name)
    with desktop.Processes() as processes:
        capture = os.path.join(work, "cue.raw")
        home = desktop.alsa_capture_home(os.path.join(work, "home"), capture)
        # No session bus and no accessibility bus: zenity would otherwise try to reach both,
        # and the programs are compared on what they cost themselves.
        xvfb = desktop.Xvfb(processes, *SCREEN, log=subprocess.DEVNULL, bus=False, home=home)
        display = xvfb.display
        env = dict(xvfb.env(), NO_AT_BRIDGE="1")
        listener = Listener(processes, listener_path, env, os.path.join(work, "input.log"))
        perf = Perf(os.path.join(work, "perf.csv")) if use_perf else None

        sampler = None
        try:
            with open(os.path.join(work, "stderr.txt"), "w") as stderr:
                result.launched = time.monotonic()
                process = processes.start(perf.wrap(argv) if perf else argv, env=env,
                                          stderr=stderr, stdout=stderr,
                                          pass_fds=perf.fds() if perf else ())
            if perf:
                perf.started()
            root = find_workload(process.pid) if perf else process.pid
            sampler = TreeSampler(root).start()
            result.syscalls = syscalls.Window(root, os.path.join(work, "strace.log"))
            _script(result, display, listener, perf, ticks)
            if not sampler.wait_for_end(CLOSING_PAUSE + 5):
                raise Failure(f"{name} did not end within {CLOSING_PAUSE + 5:g} s of the farewell")
            result.ended = sampler.ended
            result.exit_code = desktop.wait_for_exit(process, 5, f"{name} to be reaped")
        finally:
            if sampler:
                sampler.stop()
            if perf:
                perf.close()
        result.samples = sampler.samples
        if perf:
            result.perf = perf.counts()
        _check(result, listener, capture, ticks)
    return result


def _dismiss(display, listener, window, what):
    """Presses Return in the box; returns when the X server saw the key go down."""
    before = time.monotonic()
    desktop.dismiss_window(display, window)
    pressed = listener.wait_for(f"the key that dismisses {what}", 1, "keypress", before, 5)[0].time
    desktop.wait_for_window_gone(display, window, 5, f"{what} to close on Return")
    return pressed


def _sleep_until(moment):
    time.sleep(max(0.0, moment - time.monotonic()))


def _script(result, display, listener, perf, ticks):
    notice = desktop.wait_for_window(display, TITLE, 15)
    result.notice_dismissed = _dismiss(display, listener, notice, "the start-up notice")

    # Generous for the peer, which falls a little later with every tick.
    watched = FIRST_TICK + (EXTRA_TICKS + ticks - 1) * PERIOD * 1.1 + 5
    # After the second click: the first one follows the program's own placement, and makes
    # the X server record a motion of its XTest pointer on the spot, which the next tick's
    # read asks the server about.
    second = listener.wait_for("the second click", 2, "press", result.notice_dismissed,
                               FIRST_TICK + PERIOD * 1.1 + 5, code=LEFT_BUTTON)[1].time
    _sleep_until(second + BETWEEN_TICKS)
    result.syscalls.start()
    counted = listener.wait_for(f"{SYSCALL_TICKS} clicks under strace", 2 + SYSCALL_TICKS,
                                "press", result.notice_dismissed,
                                FIRST_TICK + (1 + SYSCALL_TICKS) * PERIOD * 1.1 + 5,
                                code=LEFT_BUTTON)
    _sleep_until(counted[-1].time + BETWEEN_TICKS)
    result.syscalls.stop()
    watch_from = time.monotonic()
    if perf:
        perf.on()
    # Polled four times a second: the listener's log grows with every click, and an hour's
    # log read fifty times a second would load the machine the programs are measured on.
    clicks = listener.wait_for(f"{ticks} watched clicks", EXTRA_TICKS + ticks, "press",
                               result.notice_dismissed, watched, code=LEFT_BUTTON,
                               interval=0.25)
    last = clicks[-1].time
    _sleep_until(last + BETWEEN_TICKS)
    if perf:
        perf.off()
    result.watch = (watch_from, time.monotonic())
    result.resident = resident_split(result.syscalls.pid)

    _sleep_until(last + MOVE_AFTER)
    x, y = desktop.click_point(*SCREEN)
    desktop.move_pointer(display, x + 1, y)
    # The notice is gone by now; the peer's second zenity may even get the same window id.
    farewell = desktop.wait_for_window(display, TITLE, PERIOD + 5)
    result.farewell_dismissed = _dismiss(display, listener, farewell, "the farewell box")


def _check(result, listener, capture, ticks):
    """The session was the one measured: the clicks at the click point, none after the move,
    both cues played and exit code 0. A broken session would make its figures meaningless."""
    point = desktop.click_point(*SCREEN)
    clicks = listener.events("press", result.notice_dismissed, code=LEFT_BUTTON)
    expected = EXTRA_TICKS + ticks
    if len(clicks) != expected:
        raise Failure(f"{result.name} clicked {len(clicks)} times, expected {expected}")
    if any(click.position != point for click in clicks):
        raise Failure(f"{result.name} clicked away from {point}: {clicks}")
    result.clicks = [click.time for click in clicks]
    played = desktop.captured_sound(capture)
    if len(played) != 2 or not all(played):
        raise Failure(f"{result.name} played {len(played)} cues, expected act and deac")
    if result.exit_code != 0:
        raise Failure(f"{result.name} ended with exit code {result.exit_code}, expected 0")
