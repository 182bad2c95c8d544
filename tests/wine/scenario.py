#!/usr/bin/env python3
"""One run of the real Verrimot.exe under Wine on a private Xvfb, watched from outside.

The run starts the suite's test player (a full-screen window that logs every left press and
release on the Wine desktop, and every "Verrimot" box with its text), then Verrimot.exe, and
plays the user: it dismisses the notice, keeps its hands off for a number of clicks, moves
the pointer by one pixel, dismisses the farewell box (at once or after holding it open) and
waits for the program to end. Along the way it checks, with times counted from the notice's
dismissal:
  - the notice's exact text; the pointer on the click point at about 5 s; the activation
    cue's samples in the audio capture;
  - one press and one release per click, in the player at the click point, the first at
    about 8.5 s, then every 2.5 s; no window of the program's own showing;
  - after the move: the farewell box at the next tick with its text, no click ever again,
    then the deactivation cue's samples, and the end of the process about 1.5 s after the
    farewell box was dismissed, with exit code 0.
With --second-starts, Verrimot.exe is started again 0.1 s after the notice showed and 1.3 s
after it was dismissed: each second start shows its box, "Verrimot is already running. ...",
and ends with exit code 0 when it is dismissed, having clicked and played nothing, and the first
goes on as ever, its clicks never a double click in the player. With --kill-first, a first
Verrimot.exe is killed (SIGKILL) after its first click, and the run is the one that follows.
With --no-sound, ALSA has no device at all: the same time line, without the cue checks.
With --dpi, Wine's display resolution (LogPixels) for the run. With --swap-buttons, the
left-handed setting (SwapMouseButtons) is on, and the clicks must press the right button.
With --outputs, the X server is Xorg with real RandR outputs laid out so (desktop.Xorg), the
primary one given by --primary (or none); Wine makes that monitor its primary one, at 0,0 of
the Windows desktop, so the clicks land on its click point. With --change-to, the layout
changes while the program clicks: the farewell must come at the next tick, with no click after
the change. With --grabber, another program holds the pointer grabbed while Verrimot places it
(from 4.6 s to 5.1 s after the notice, tests/wine/grab_pointer.c), as a busy full-screen window
may: Wine's X11 driver refuses the warp, while its server takes it for made; Verrimot reads the
placement back, makes it once more, and clicks at the click point, each step up to a retry's
time later.

Usage (with tests/harness on PYTHONPATH, as CTest runs it):
       scenario.py --build WINDOWS_BUILD --prefix BASE_PREFIX --work FOLDER --size WxH
                   [--clicks N] [--hold-farewell SECONDS] [--dpi DPI] [--move DX,DY] [--no-sound]
                   [--close-window | --close-in-pause] [--swap-buttons] [--screenshots FOLDER]
                   [--second-starts] [--kill-first]
                   [--grabber GRAB_POINTER]
                   [--outputs WxH+X+Y,... [--primary N|none]
                    [--change-to WxH+X+Y,... [--change-primary N|none]]]
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

import desktop
import suite
from desktop import Failure, expect
from timeline import (ALREADY_RUNNING, CLOSING_PAUSE, FAREWELL, FIRST_TICK, NOTICE, PERIOD,
                      POINTER_PLACED)

SOURCE = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


# How far a time may be from the time line.
TOLERANCE = 0.3
# The period itself is the point between two clicks: tighter, yet far above Wine's jitter.
PERIOD_TOLERANCE = 0.1
# A placement Wine refused is read back after 150 ms and made once more 100 ms later, and read
# back again: so much later may the steps after it come.
RETRY_LATE = 0.4
# The other program's grab around the placement, from the notice's dismissal on.
GRAB_FROM, GRAB_FOR = 4.6, 0.5

# The first start of Wine in a fresh prefix copy takes a few seconds.
START_TIMEOUT = 60.0
STEP_TIMEOUT = 30.0


# Every time measured, for the run's summary.
measured = []


def expect_near(what, actual, expected, tolerance=TOLERANCE):
    """actual, a time or a desktop.Moment that was looked for, within tolerance of expected; of
    a Moment, only one that came surely too early or too late fails."""
    if isinstance(actual, desktop.Moment):
        measured.append(f"{what} {actual} (expected {expected:g})")
        expect(actual.by >= expected - tolerance and actual.after <= expected + tolerance,
               f"{what} {actual}, expected {expected:.3f} s ± {tolerance:g} s")
        return
    measured.append(f"{what} {actual:.3f} s (expected {expected:g})")
    expect(
        abs(actual - expected) <= tolerance,
        f"{what} at {actual:.3f} s, expected {expected:.3f} s ± {tolerance:g} s",
    )


class Record:
    """One line of the player's log: source ("ready", "hook", "window", "box", "closed" or
    "error"), action, QueryPerformanceCounter seconds t, and the fields after them."""

    def __init__(self, line):
        self.line = line
        self.source, _, rest = line.partition(" ")
        self.action, self.t, self.fields = "", 0.0, rest.split(" ")
        if self.source in ("ready", "closed"):
            self.t, self.fields = float(self.fields[0]), self.fields[1:]
        elif self.source in ("hook", "window", "box"):
            parts = rest.split(" ", 2)
            self.action, self.t = parts[0], float(parts[1])
            tail = parts[2] if len(parts) > 2 else ""
            # A box's text, the last field, may hold blanks of its own.
            self.fields = tail.split(" ", 1) if self.source == "box" else tail.split(" ")

    def point(self):
        return int(self.fields[0]), int(self.fields[1])

    def text(self):
        """The text of a "box open" record, unescaped."""
        escaped = self.fields[1] if len(self.fields) > 1 else ""
        return re.sub(r"\\(.)", lambda m: {"n": "\n", "r": "\r"}.get(m[1], m[1]), escaped)


class PlayerLog:
    """The player's standard output, read as it comes."""

    def __init__(self, stream):
        self._records = []
        self._lock = threading.Lock()
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for raw in stream:
            line = raw.decode("utf-8", errors="replace").rstrip("\r\n")
            if line:
                with self._lock:
                    self._records.append(Record(line))

    def records(self, source=None, action=None):
        with self._lock:
            return [
                r
                for r in self._records
                if (source is None or r.source == source) and (action is None or r.action == action)
            ]

    def boxes(self):
        return self.records("box", "open")

    def closed(self, box):
        return [r for r in self.records("box", "closed") if r.fields[0] == box.fields[0]]

    def dump(self):
        return "\n".join(r.line for r in self.records())


# --- the parts of a run ---------------------------------------------------------------------


# Wine's own binaries in a prefix, which nothing rewrites once the prefix is made.
SHARED_SUFFIXES = (".dll", ".exe", ".sys", ".drv", ".nls", ".ocx", ".cpl", ".acm", ".tlb")


def copy_prefix(base, copy):
    """A prefix of the scenario's own: Wine's binaries (most of its 700 MB) are hard links to
    the base prefix's, everything else (the registry, .ini files) real copies."""

    def link_or_copy(source, target):
        if source.endswith(SHARED_SUFFIXES):
            os.link(source, target)
        else:
            shutil.copy2(source, target)

    shutil.copytree(base, copy, symlinks=True, copy_function=link_or_copy)
    return copy


def wine_env(prefix, home, xvfb):
    """The environment of a Wine program of this scenario, in the session of xvfb (its display
    and its bus)."""
    env = xvfb.env()
    env.update(
        WINEPREFIX=prefix,
        HOME=home,
        WINEDEBUG="-all",
        WINEDLLOVERRIDES="mscoree,mshtml=",
    )
    return env


def wine_processes(prefix):
    """What each process of prefix's Wine is doing, for a failure's report: pid, state, the
    kernel function it waits in, and its command line."""
    lines = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if f"WINEPREFIX={prefix}".encode() not in f.read().split(b"\0"):
                    continue
            with open(f"/proc/{pid}/stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
            with open(f"/proc/{pid}/wchan") as f:
                wchan = f.read() or "-"
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                argv = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue  # ended meanwhile, or not ours to read
        lines.append(f"{pid} {state} {wchan} {argv}")
    return "\n".join(lines) or "(none)"


def run_tool(argv, env, what):
    """Runs a Wine tool (reg) to its end. As the first program of a fresh prefix copy, it may
    meet Wine's rare hang at start (start_player), and gets one more try from a stopped Wine."""
    for attempt in (1, 2):
        try:
            done = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=STEP_TIMEOUT)
            break
        except subprocess.TimeoutExpired:
            if attempt == 2:
                raise Failure(f"{what} did not finish within {STEP_TIMEOUT:g} s") from None
            end_hung_wine(env, what, STEP_TIMEOUT)
    expect(done.returncode == 0, f"{what} failed: {done.stderr.decode(errors='replace')}")


def stop_wine(env):
    """Ends every process of this scenario's prefix, and only those."""
    try:
        subprocess.run([desktop.wineserver(), "-k"], env=env, stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=STEP_TIMEOUT)
        subprocess.run([desktop.wineserver(), "-w"], env=env, stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=STEP_TIMEOUT)
    except subprocess.TimeoutExpired:
        print(f"warning: the wineserver of {env['WINEPREFIX']} did not end", file=sys.stderr)


def end_hung_wine(env, what, timeout):
    """Before one more try of what, which Wine's start held up for timeout seconds: says so,
    with what each of Wine's processes was doing, and ends them."""
    print(f"warning: {what} took more than {timeout:g} s; Wine's processes:\n"
          f"{wine_processes(env['WINEPREFIX'])}\ntrying again", file=sys.stderr)
    measured.append(f"{what}: tried again after {timeout:g} s")
    stop_wine(env)


def start_player(processes, env, argv, stderr_path):
    """Starts the test player under Wine and returns its log and its first line, "ready" or
    "error". Wine has been seen to hang, silently and once in several hundred starts, while it
    brought up the first program of a fresh prefix copy. That is Wine's start, before the
    program under test runs, so a player that has not started within STEP_TIMEOUT is given one
    more try from a stopped Wine, and the output says so, with what Wine's processes were
    doing."""
    tries = (STEP_TIMEOUT, START_TIMEOUT)
    for attempt, timeout in enumerate(tries, 1):
        began = time.monotonic()
        with open(stderr_path, "a") as player_err:
            player = processes.start(["wine", *argv], env=env, stdout=subprocess.PIPE,
                                     stderr=player_err)
        log = PlayerLog(player.stdout)
        try:
            first = desktop.wait_until("the test player to start",
                                       lambda: log.records("ready") or log.records("error"),
                                       timeout)[0]
        except Failure:
            if attempt == len(tries):
                raise
            end_hung_wine(env, "the test player's start", timeout)
            processes.stop(player)
            continue
        measured.append(f"the test player ready after {time.monotonic() - began:.3f} s")
        return log, first


def check_clicks(log, click_point, dismissed, count, buttons=("down", "up"), late=0.0):
    """The first count clicks: one press, then one release (of the physical button that buttons
    names), at the click point, in the player, on the program's time line. Returns the time of
    the last press."""
    every = ("down", "up", "rdown", "rup")
    events = [r for r in log.records("hook") if r.action in every and r.t > dismissed][: 2 * count]
    actions = [r.action for r in events]
    expect(
        actions == list(buttons) * count,
        f"expected {count} presses each followed by its release ({buttons}), got {actions}",
    )
    for r in events:
        expect(r.point() == click_point, f"a click landed at {r.point()}, not at {click_point}")
        expect(r.fields[2] == "1", f"a press or release not injected by the program: {r.line}")
    in_window = [r for r in log.records("window") if r.action in every and r.t > dismissed][
        : 2 * count]
    expect(
        [(r.action, r.point()) for r in in_window] == [(r.action, r.point()) for r in events],
        "the clicks did not reach the player window as they were injected: "
        f"{[r.line for r in in_window]}",
    )
    double = log.records("window", "dblclk")
    expect(not double, f"the player received double clicks: {[r.line for r in double]}")
    downs = [r.t for r in events if r.action == buttons[0]]
    expect_near("the first click", downs[0] - dismissed, FIRST_TICK + late / 2,
                TOLERANCE + late / 2)
    for n, (before, after) in enumerate(zip(downs, downs[1:]), start=2):
        expect_near(f"click {n}, after the one before it,", after - before, PERIOD,
                    PERIOD_TOLERANCE)
    return downs[-1]


def wait_for_box(log, number, timeout, what):
    boxes = desktop.wait_until(what, lambda: len(log.boxes()) >= number and log.boxes(), timeout)
    return boxes[number - 1]


def dismiss_box(display, log, box, what):
    """Dismisses the box as a user would; returns the moment it closed on the key press, as
    the player logged it (xdotool may return well after its key on a busy machine)."""
    window = desktop.wait_for_window(display, "Verrimot", STEP_TIMEOUT)
    desktop.dismiss_window(display, window)
    closed = desktop.wait_until(f"{what} to close after its key press", lambda: log.closed(box),
                                STEP_TIMEOUT)
    return closed[0].t


def screenshot_box(display, folder, name):
    if folder:
        # A moment for the box to be painted after it maps.
        time.sleep(0.3)
        desktop.screenshot(display, os.path.join(folder, name))


def cue_captured(capture, number, expected):
    files = desktop.captured_sound(capture)
    return len(files) >= number and files[number - 1] == expected


def describe_capture(capture):
    return f"captured so far: {[len(f) for f in desktop.captured_sound(capture)]} bytes"


def wait_for_cue(capture, number, name, timeout):
    """Waits for the number-th opening of the sound device to have captured exactly the data
    chunk of resources/<name>.wav."""
    samples = desktop.wav_data(os.path.join(SOURCE, "resources", f"{name}.wav"))
    try:
        desktop.wait_until(f"the samples of {name}.wav as sound number {number} in the capture",
                           lambda: cue_captured(capture, number, samples), timeout)
    except Failure as failure:
        raise Failure(f"{failure} ({describe_capture(capture)})") from None


def second_start(options, processes, env, display, log, when):
    """Verrimot.exe started once more while it runs: the new start's box says that Verrimot is
    already running, and nothing else happens: no click, no cue, and with the first's notice
    still open, the pointer where it was. Dismissed, it ends the process with exit code 0."""
    what = f"the second start {when}"
    pointer = desktop.pointer_position(display)
    clicks = len(log.records("hook"))
    cues = len(desktop.captured_sound(options.capture)) if options.capture else 0
    with open(os.path.join(options.work, "second.log"), "a") as err:
        second = processes.start(["wine", os.path.join(options.build, "Verrimot.exe")], env=env,
                                 stdout=err, stderr=err)
    options.boxes += 1
    box = wait_for_box(log, options.boxes, START_TIMEOUT, f"the box of {what}")
    expect(box.text() == ALREADY_RUNNING,
           f"{what}: box text {box.text()!r}, expected {ALREADY_RUNNING!r}")
    screenshot_box(display, options.screenshots, f"{options.name}-second-start.png")
    # The new box is the one of the new process (Wine names each of its X windows' process).
    window = desktop.wait_until(f"the X window of {what}", lambda: [
        w for w in desktop.find_windows(display, "Verrimot")
        if desktop.window_property(display, w, "_NET_WM_PID") == str(second.pid)],
        STEP_TIMEOUT)[0]
    desktop.dismiss_window(display, window)
    desktop.wait_until(f"the box of {what} to close after its key press", lambda: log.closed(box),
                       STEP_TIMEOUT)
    exit_code = desktop.wait_for_exit(second, STEP_TIMEOUT, f"{what} to end")
    measured.append(f"{what}: exit code {exit_code}")
    expect(exit_code == 0, f"{what}: exit code {exit_code}, expected 0")
    expect(len(log.records("hook")) == clicks, f"{what}: a click meanwhile: {log.dump()}")
    if options.capture:
        expect(len(desktop.captured_sound(options.capture)) == cues,
               f"{what}: a cue played, {describe_capture(options.capture)}")
    if when.endswith("showed"):
        now = desktop.pointer_position(display)
        expect(now == pointer, f"{what}: the pointer moved from {pointer} to {now}")


def kill_a_first_one(options, processes, env, display, log, program_exe, stderr_path):
    """A Verrimot.exe killed (SIGKILL, as a crash) after its first click: the run that follows
    is the next start, which must not take it for one that still runs."""
    with open(stderr_path, "a") as program_err:
        first = processes.start(["wine", program_exe], env=env, stdout=program_err,
                                stderr=program_err)
    options.boxes += 1
    notice = wait_for_box(log, options.boxes, START_TIMEOUT, "the first one's notice")
    dismissed = dismiss_box(display, log, notice, "the first one's notice")
    desktop.wait_until("the first one's first click", lambda: [
        r for r in log.records("hook", "up") if r.t > dismissed], FIRST_TICK + STEP_TIMEOUT)
    first.kill()
    exit_code = desktop.wait_for_exit(first, STEP_TIMEOUT, "the first one to end on SIGKILL")
    measured.append(f"the first one killed: exit status {exit_code}")
    expect(exit_code == -signal.SIGKILL, f"exit status {exit_code}, expected {-signal.SIGKILL}")
    options.cues = len(desktop.captured_sound(options.capture)) if options.capture else 0
    # Away from the click point again, so that the next one's move is seen.
    desktop.move_pointer(display, 10, 10)


def play_the_user(options, processes, display, env, log, program, capture, click_point,
                  root_point):
    options.boxes += 1
    notice = wait_for_box(log, options.boxes, START_TIMEOUT, "the notice box to show")
    expect(notice.text() == NOTICE, f"notice text {notice.text()!r}, expected {NOTICE!r}")
    screenshot_box(display, options.screenshots, f"{options.name}-notice.png")
    if options.second_starts:
        time.sleep(max(0.0, notice.t + 0.1 - desktop.monotonic_raw()))
        second_start(options, processes, env, display, log, "0.1 s after the notice showed")
    dismissed = dismiss_box(display, log, notice, "the notice")
    if options.second_starts:
        time.sleep(max(0.0, dismissed + 1.3 - desktop.monotonic_raw()))
        second_start(options, processes, env, display, log, "1.3 s after the notice was dismissed")

    if options.close_in_pause:
        close_during_the_pause(options, display, env, log, program, capture, click_point)
        return

    late = 0.0
    if options.grabber:
        late = RETRY_LATE
        time.sleep(max(0.0, dismissed + GRAB_FROM - desktop.monotonic_raw()))
        grab = subprocess.run([options.grabber, str(GRAB_FOR)], env=env, capture_output=True,
                              text=True, timeout=STEP_TIMEOUT)
        expect(grab.returncode == 0 and grab.stdout.strip() == "grabbed",
               f"the other program's grab failed: {grab.stdout!r} {grab.stderr!r}")
    # The pointer stays away from the click point until the program puts it there.
    _, placed = desktop.wait_for_moment(
        f"the pointer on the click point {click_point} (on the root window {root_point})",
        lambda: desktop.pointer_position(display) == root_point,
        POINTER_PLACED + STEP_TIMEOUT,
        interval=0.01,
        clock=desktop.monotonic_raw,
    )
    expect_near("the pointer on the click point", placed - dismissed, POINTER_PLACED + late / 2,
                TOLERANCE + late / 2)

    if capture:
        wait_for_cue(capture, options.cues + 1, "act", STEP_TIMEOUT)

    last_click_due = FIRST_TICK + PERIOD * (options.clicks - 1)
    # With the buttons swapped (a left-handed mouse), the program presses the right button: the
    # one Windows makes the primary. Wine reports the setting but does not swap injected input
    # back, so here the press shows as the physical right button it is.
    buttons = ("rdown", "rup") if options.swap_buttons else ("down", "up")
    # Seen by the hook first, by the player's window a moment later.
    desktop.wait_until(
        f"{options.clicks} clicks",
        lambda: min(len([r for r in log.records(source, buttons[1]) if r.t > dismissed])
                    for source in ("hook", "window")) >= options.clicks,
        last_click_due - (desktop.monotonic_raw() - dismissed) + STEP_TIMEOUT,
    )
    last_click = check_clicks(log, click_point, dismissed, options.clicks, buttons, late)
    # The program's own window stays hidden: between the boxes nothing of it shows.
    shown = desktop.find_windows(display, "Verrimot")
    expect(not shown, f"a Verrimot window shows while the program clicks: {shown}")

    # Halfway between ticks, well clear of both.
    time.sleep(max(0.0, last_click + 1.0 - desktop.monotonic_raw()))
    if options.close_window:
        close_the_window(options, env, log, program)
    elif options.change_to:
        change_the_layout(options, display, log, program, last_click)
    else:
        move_and_say_goodbye(options, display, log, program, capture, root_point, last_click)


def change_the_layout(options, display, log, program, last_click):
    """The layout changes while the program clicks (another size of the primary monitor, or
    another monitor made primary; Wine follows RandR): the next tick says farewell instead of
    clicking at the old point, and nothing clicks any more."""
    options.server.set_layout(options.change_to, options.change_primary)
    changed = desktop.monotonic_raw()
    farewell = wait_for_box(log, options.boxes + 1, PERIOD + 2.0,
                            "the farewell box after the layout changed")
    expect_near("the farewell box, after the last click,", farewell.t - last_click, PERIOD)
    expect(farewell.text() == FAREWELL, f"farewell text {farewell.text()!r}, expected {FAREWELL!r}")
    screenshot_box(display, options.screenshots, f"{options.name}-farewell.png")
    dismiss_box(display, log, farewell, "the farewell box")
    exit_code = desktop.wait_for_exit(program, CLOSING_PAUSE + 3.0, "the program to end")
    expect(exit_code == 0, f"exit code {exit_code}, expected 0")
    late = [r.line for r in log.records("hook") if r.t > changed]
    expect(not late, f"a click landed after the layout changed: {late}")


def close_program_window(options, env):
    """Plays someone closing the program's hidden window; returns when the close was posted."""
    try:
        done = subprocess.run(["wine", os.path.join(options.build, "TestPlayer.exe"), "--close"],
                              env=env, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=STEP_TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failure(f"TestPlayer.exe --close did not end within {STEP_TIMEOUT:g} s") from None
    answer = Record(done.stdout.decode(errors="replace").strip())
    expect(done.returncode == 0 and answer.source == "closed",
           f"closing the program's window failed: {answer.line}")
    return answer.t


def close_the_window(options, env, log, program):
    """Someone closes the program's hidden window: the program ends, with exit code 0, and
    clicks no more."""
    closed = close_program_window(options, env)
    exit_code = desktop.wait_for_exit(program, STEP_TIMEOUT,
                                      "the program to end after its window closed")
    expect(exit_code == 0, f"exit code {exit_code}, expected 0")
    late = [r.line for r in log.records("hook") if r.t > closed]
    expect(not late, f"a click landed after the window was closed: {late}")
    expect(len(log.boxes()) == 1, f"expected the notice only, got {log.dump()}")


def close_during_the_pause(options, display, env, log, program, capture, click_point):
    """The hidden window closed from outside during the five-second pause: the process ends at
    once, with exit code 0, before it has placed the pointer, played a cue or clicked (it used
    to spin through the rest of the pause and go on with the start-up)."""
    time.sleep(1.0)
    closed = close_program_window(options, env)
    exit_code = desktop.wait_for_exit(program, 1.5, "the program to end at once")
    measured.append(f"the end after the close {desktop.monotonic_raw() - closed:.3f} s")
    expect(exit_code == 0, f"exit code {exit_code}, expected 0")
    expect(desktop.pointer_position(display) != click_point, "the pointer was placed")
    clicks = [r.line for r in log.records("hook")]
    expect(not clicks, f"the program clicked: {clicks}")
    if capture:
        expect(not desktop.captured_sound(capture), f"a cue played: {describe_capture(capture)}")


def move_and_say_goodbye(options, display, log, program, capture, root_point, last_click):
    moved_to = (root_point[0] + options.move[0], root_point[1] + options.move[1])
    desktop.move_pointer(display, *moved_to)
    moved = desktop.monotonic_raw()

    farewell = wait_for_box(log, options.boxes + 1, PERIOD + STEP_TIMEOUT,
                            "the farewell box after the pointer moved")
    expect_near("the farewell box, after the last click,", farewell.t - last_click, PERIOD)
    expect(farewell.text() == FAREWELL, f"farewell text {farewell.text()!r}, expected {FAREWELL!r}")
    screenshot_box(display, options.screenshots, f"{options.name}-farewell.png")
    if options.hold_farewell:
        time.sleep(options.hold_farewell)
        expect(program.poll() is None, "the program ended while its farewell box was open")

    closed = dismiss_box(display, log, farewell, "the farewell box")
    if capture:
        wait_for_cue(capture, options.cues + 2, "deac", CLOSING_PAUSE + STEP_TIMEOUT)
    exit_code = desktop.wait_for_exit(program, CLOSING_PAUSE + STEP_TIMEOUT, "the program to end")
    expect_near("the end of the process, after the farewell box,",
                desktop.monotonic_raw() - closed, CLOSING_PAUSE)
    expect(exit_code == 0, f"exit code {exit_code}, expected 0")

    late = [r.line for r in log.records("hook") if r.t > moved]
    expect(not late, f"a click landed after the move: {late}")
    expect(len(log.boxes()) == options.boxes + 1,
           f"expected {options.boxes + 1} boxes in all, got {log.dump()}")
    if capture:
        files = desktop.captured_sound(capture)
        expect(len(files) == options.cues + 2,
               f"expected the two cues only, {describe_capture(capture)}")


def program_monitor(outputs, primary):
    """The monitor Wine makes its primary one: the RandR primary, or with none, the one at the
    origin. As (x, y, width, height) on the root window."""
    chosen = primary if primary is not False else next(
        i for i, (_, _, x, y) in enumerate(outputs) if (x, y) == (0, 0))
    width, height, x, y = outputs[chosen]
    return x, y, width, height


def run(options):
    width, height = (int(n) for n in options.size.split("x"))
    monitor = (0, 0, width, height)
    if options.outputs:
        monitor = program_monitor(options.outputs, options.primary)
        width, height = monitor[2:]
    click_point = desktop.click_point(width, height)
    root_point = (monitor[0] + click_point[0], monitor[1] + click_point[1])
    program_exe = os.path.join(options.build, "Verrimot.exe")
    player_exe = os.path.join(options.build, "TestPlayer.exe")
    for exe in (program_exe, player_exe):
        expect(os.path.isfile(exe), f"{exe} is missing: build the windows preset first")
    expect(os.path.isfile(os.path.join(options.prefix, "system.reg")),
           f"no Wine prefix in {options.prefix}: run make_prefix.py first")
    for tool in ("Xvfb", "xdotool", "import", "wine", desktop.wineserver()):
        expect(shutil.which(tool), f"{tool} is not installed")
    for cue in ("act.wav", "deac.wav"):
        expect(os.path.isfile(os.path.join(SOURCE, "resources", cue)),
               f"resources/{cue} is missing")

    work = os.path.abspath(options.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    if options.screenshots:
        os.makedirs(options.screenshots, exist_ok=True)
    prefix = copy_prefix(options.prefix, os.path.join(work, "prefix"))
    if options.no_sound:
        home, capture = desktop.alsa_silent_home(os.path.join(work, "home")), None
    else:
        capture = os.path.join(work, "capture", "cue.raw")
        os.makedirs(os.path.dirname(capture))
        home = desktop.alsa_capture_home(os.path.join(work, "home"), capture)
    logs = {name: os.path.join(work, f"{name}.log") for name in ("xvfb", "player", "verrimot")}

    env = None
    log = None
    try:
        with desktop.Processes() as processes:
            with open(logs["xvfb"], "w") as xvfb_log:
                if options.outputs:
                    xvfb = options.server = desktop.Xorg(processes, work, log=xvfb_log)
                    xvfb.set_layout(options.outputs, options.primary)
                else:
                    xvfb = desktop.Xvfb(processes, width, height, log=xvfb_log)
            env = wine_env(prefix, home, xvfb)
            try:
                if options.dpi:
                    run_tool(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v",
                              "LogPixels", "/t", "REG_DWORD", "/d", str(options.dpi), "/f"],
                             env, "setting Wine's LogPixels")
                # Away from the click point, so that the program's move is seen.
                desktop.move_pointer(xvfb.display, width // 4, height // 4)
                if options.swap_buttons:
                    run_tool(["wine", "reg", "add", r"HKCU\Control Panel\Mouse", "/v",
                              "SwapMouseButtons", "/t", "REG_SZ", "/d", "1", "/f"],
                             env, "swapping the mouse buttons")
                log, ready = start_player(processes, env, [player_exe, *map(str, click_point)],
                                          logs["player"])
                expect(ready.source == "ready", f"the test player failed: {ready.line}")
                expect(ready.fields[:2] == [str(width), str(height)],
                       f"the player sees a screen of {ready.fields[:2]}, not {width}x{height}")
                expect(ready.fields[2] == str(options.dpi or 96),
                       f"the display has {ready.fields[2]} pixels per inch, "
                       f"expected {options.dpi or 96}")
                options.work, options.capture = work, capture
                if options.kill_first:
                    kill_a_first_one(options, processes, env, xvfb.display, log, program_exe,
                                     logs["verrimot"])
                with open(logs["verrimot"], "a") as program_err:
                    program = processes.start(["wine", program_exe], env=env,
                                              stdout=program_err, stderr=program_err)
                play_the_user(options, processes, xvfb.display, env, log, program, capture,
                              click_point, root_point)
            except BaseException:
                print(f"--- Wine's processes ---\n{wine_processes(prefix)}", file=sys.stderr)
                raise
            finally:
                if env:
                    stop_wine(env)
    except BaseException:
        print("--- player log ---", file=sys.stderr)
        print(log.dump() if log else "(not started)", file=sys.stderr)
        for name, path in logs.items():
            if os.path.exists(path) and os.path.getsize(path):
                with open(path, errors="replace") as f:
                    print(f"--- {name} stderr ---\n{f.read()[-3000:]}", file=sys.stderr)
        raise
    finally:
        shutil.rmtree(prefix, ignore_errors=True)


def outputs_of(text):
    """ "1920x1080+0+0,1280x720+1920+0" as [(1920, 1080, 0, 0), (1280, 720, 1920, 0)]."""
    return [tuple(int(n) for n in re.fullmatch(r"(\d+)x(\d+)\+(\d+)\+(\d+)", one).groups())
            for one in text.split(",")]


def primary_of(text):
    return False if text == "none" else int(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="the windows build folder")
    parser.add_argument("--prefix", required=True, help="the prefix made by make_prefix.py")
    parser.add_argument("--work", required=True, help="a folder for this run (emptied first)")
    parser.add_argument("--size", required=True, help="screen size, e.g. 1920x1080")
    parser.add_argument("--name", default="run", help="names the screenshots")
    parser.add_argument("--clicks", type=int, default=3, help="clicks before the move")
    parser.add_argument("--hold-farewell", type=float, default=0.0,
                        help="seconds to leave the farewell box open")
    parser.add_argument("--dpi", type=int, default=0, help="Wine's LogPixels for the run")
    parser.add_argument("--move", type=lambda text: tuple(int(n) for n in text.split(",")),
                        default=(1, 0), help="the user's move from the click point, dx,dy")
    parser.add_argument("--no-sound", action="store_true", help="no sound device at all")
    parser.add_argument("--close-window", action="store_true",
                        help="close the program's hidden window instead of moving the mouse")
    parser.add_argument("--close-in-pause", action="store_true",
                        help="close the program's hidden window during the five-second pause")
    parser.add_argument("--swap-buttons", action="store_true",
                        help="the left-handed setting: SwapMouseButtons on for the run")
    parser.add_argument("--second-starts", action="store_true",
                        help="start Verrimot.exe again while it runs, twice")
    parser.add_argument("--kill-first", action="store_true",
                        help="kill a first Verrimot.exe after its first click, then run")
    parser.add_argument("--screenshots", help="where to save a screenshot of each box")
    parser.add_argument("--outputs", type=outputs_of, help="Xorg's outputs, WxH+X+Y,...")
    parser.add_argument("--primary", type=primary_of, default=0,
                        help="the primary output's index, or none")
    parser.add_argument("--change-to", type=outputs_of,
                        help="the layout to change to while the program clicks")
    parser.add_argument("--change-primary", type=primary_of, default=0,
                        help="the primary output after the change")
    parser.add_argument("--grabber",
                        help="tests/wine/grab_pointer.c built: another program's grab around "
                             "the placement")
    parser.add_argument("--time-limit", type=float, default=0,
                        help="seconds the run may take (CTest's TIMEOUT; none by default)")
    options = parser.parse_args()
    # How many boxes the player has seen, and how many cues were captured, before this run's.
    options.boxes, options.cues = 0, 0
    suite.fail_on_sigterm()

    def body():
        with suite.Deadline(f"wine.{options.name}", options.time_limit):
            try:
                run(options)
            finally:
                print("\n".join(measured), file=sys.stderr)

    suite.report(f"wine.{options.name}", body)


if __name__ == "__main__":
    main()
