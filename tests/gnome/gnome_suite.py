"""End-to-end scenarios of verrimot in GNOME's Wayland session, each on a headless GNOME session
of its own (testbed.py: a private session bus, PipeWire, WirePlumber and mutter with Xwayland).

    gnome_suite.py SCENARIO --verrimot PATH --resources DIR --artifacts DIR

The "video" is a native Wayland window, a full-screen GTK 3 window (wayland_player.py), which
logs every button press and release it receives with its position: the program's clicks are
seen where a player in a browser would see them. The user is a remote-desktop session of its
own (testbed.RemoteUser): it clicks the boxes' OK buttons and moves the pointer as a mouse would.
The boxes are Xwayland windows, found by their class. The cues land in files through an ALSA
file plugin in the session's HOME. Times are CLOCK_MONOTONIC seconds.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import desktop  # noqa: E402
from desktop import Failure, expect  # noqa: E402
from timeline import CLOSING_PAUSE, FIRST_TICK, PERIOD, TITLE  # noqa: E402
from testbed import GnomeSession, RemoteUser  # noqa: E402

EARLY = 0.02
LATE = 0.5
PERIOD_SLACK = 0.1
# The boxes' OK button, from the box's bottom-right corner: inside the button of FLTK's own box
# and of the program's laid-out one alike.
OK_FROM_RIGHT, OK_FROM_BOTTOM = 55, 24
BOX_CLASS = "verrimot"  # the boxes' WM_CLASS


def expect_about(what, measured, due, late=LATE):
    print(f"{what}: {measured:.3f} s (due {due:g} s)")
    expect(due - EARLY <= measured <= due + late, f"{what} was {measured:.3f} s, due {due:g} s")


class Player:
    """The full-screen native Wayland window and its log."""

    def __init__(self, processes, bed, work):
        self.log_path = os.path.join(work, "player.log")
        env = dict(bed.env, GDK_BACKEND="wayland")
        with open(self.log_path, "w") as log:
            self.process = processes.start([sys.executable, os.path.join(HERE, "wayland_player.py")],
                                           env=env, stdout=log, stderr=subprocess.STDOUT)
        self.width, self.height = desktop.wait_until(
            "the player to cover the monitor", self._size, 15)

    def _lines(self):
        with open(self.log_path) as log:
            return [line.split() for line in log if line.endswith("\n")]

    def _size(self):
        if self.process.poll() is not None:
            raise Failure("the player ended: " + open(self.log_path).read())
        sizes = [(int(f[2]), int(f[3])) for f in self._lines() if len(f) == 4 and f[1] == "size"]
        return sizes[-1] if sizes else None

    def buttons(self, since=float("-inf")):
        """(time, kind, button, (x, y)) of each press and release at or after since."""
        return [(float(f[0]), f[1], int(f[2]), (int(f[3]), int(f[4]))) for f in self._lines()
                if len(f) == 5 and f[1] in ("press", "release") and float(f[0]) >= since]

    def clicks(self, since=float("-inf")):
        """Presses, each checked to be followed by its release at the same point."""
        events = self.buttons(since)
        pairs = list(zip(events[0::2], events[1::2]))
        for press, release in pairs:
            expect(press[1] == "press" and release[1] == "release" and press[2] == release[2]
                   and press[3] == release[3], f"presses and releases do not pair: {events}")
        expect(len(events) % 2 == 0 or events[-1][1] == "press",
               f"presses and releases do not pair: {events}")
        return [press for press, _ in pairs]

    def wait_for_clicks(self, count, since, timeout):
        return desktop.wait_until(f"{count} clicks in the player",
                                  lambda: self.clicks(since)[:count]
                                  if len(self.clicks(since)) >= count else None, timeout)


class Run:
    """The program on a GNOME session, with the player full screen and the user at the desk."""

    def __init__(self, processes, args, work, bed):
        self.args, self.work, self.processes, self.bed = args, work, processes, bed
        self.capture = os.path.join(work, "cue.raw")
        desktop.alsa_capture_home(bed.home, self.capture)
        self.player = None
        self.user = RemoteUser(bed)
        self.stderr_path = os.path.join(work, "stderr.txt")
        self.process = None
        self.boxes_seen = []

    def start(self):
        with open(self.stderr_path, "w") as stderr:
            self.process = self.processes.start([self.args.verrimot], env=self.bed.env,
                                                stderr=stderr)

    def wait_for_box(self, what, timeout):
        def new_boxes():
            if self.process.poll() is not None:
                raise Failure(f"the program ended (exit code {self.process.returncode}) "
                              f"waiting for {what}: {self.stderr()!r}")
            return [w for w in self.bed.find_windows(BOX_CLASS) if w not in self.boxes_seen]

        found = desktop.wait_until(what, new_boxes, timeout)
        seen = time.monotonic()
        title = self.bed.tool("xdotool", "getwindowname", str(found[0]))
        expect(title == TITLE, f"{what}: the box is titled {title!r}, not {TITLE!r}")
        self.boxes_seen.append(found[0])
        return found[0], seen

    def dismiss(self, window, what):
        """Clicks the box's OK button as the user. The pointer goes there first, and the click
        is made once Xwayland sees the pointer there (over an X window, i.e. the box: it is the
        only one) rather than over the full-screen player: a box below the player would
        never close. Returns when the button's release was sent."""
        def over_box():
            x, y, width, height = self.bed.window_geometry(window)
            button = (x + width - OK_FROM_RIGHT, y + height - OK_FROM_BOTTOM)
            # The box is placed in Xwayland's pixels, the user moves in the monitor's.
            point = self.bed.to_monitor(*button)
            self.user.glide(*point)
            time.sleep(0.05)
            seen = self.bed.x_pointer()
            near = abs(seen[0] - button[0]) <= 1 and abs(seen[1] - button[1]) <= 1
            return point if near else None

        point = desktop.wait_until(f"the pointer to be over {what} (above the player)",
                                   over_box, 5, 0.1)
        before = time.monotonic()
        clicked = self.user.click(*point)
        desktop.wait_until(f"{what} to close on a click on its OK button",
                           lambda: not self.bed.window_shown(window), 5)
        if self.player:
            expect(not self.player.buttons(since=before),
                   f"the click on {what} reached the player: the box was below it")
        return clicked

    def start_player(self):
        """The user starts the video, full screen, as the notice told them to."""
        self.player = Player(self.processes, self.bed, self.work)

    def wait_for_end(self, timeout, what):
        try:
            code = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"timed out after {timeout:g} s waiting for {what}") from None
        return code, time.monotonic()

    def stderr(self):
        with open(self.stderr_path) as f:
            return f.read()

    def show_evidence(self, folder):
        os.makedirs(folder, exist_ok=True)
        for name in ("player.log", "stderr.txt"):
            path = os.path.join(self.work, name)
            if os.path.exists(path):
                with open(path) as f:
                    print(f"--- {name} ---\n{f.read()}", end="")
        print(self.bed.logs(), end="")


def expect_cues(run, names):
    want = [desktop.wav_data(os.path.join(run.args.resources, f"{n}.wav")) for n in names]
    got = desktop.captured_sound(run.capture)
    expect(len(got) == len(want), f"expected the cues {names}, captured {len(got)} playbacks")
    for name, played, cue in zip(names, got, want):
        expect(played == cue, f"the {name} cue differs from its WAVE resource")


def click_point(bed):
    """Where the program clicks, in the monitor's device pixels (the user's coordinates)."""
    return desktop.click_point(*bed.monitor_pixels)


def seen_by_player(bed, point):
    """A point of the monitor's device pixels as the full-screen player receives it, in its
    logical pixels: the monitor's scale divides them, in either layout."""
    return (point[0] / bed.scale, point[1] / bed.scale)


def start_up(run):
    """From the start to the notice dismissed by the user, who then starts the full-screen
    video and moves the pointer during the pause, which deactivates nothing. Returns when the
    notice was dismissed."""
    run.start()
    notice, _ = run.wait_for_box("the start-up notice", 20)
    dismissed = run.dismiss(notice, "the start-up notice")
    run.start_player()
    expect(time.monotonic() - dismissed < 4, "the player took too long to start")
    width, height = run.bed.monitor_pixels
    run.user.move(width - 1, height - 1)
    return dismissed


def expect_clicks(run, clicks, dismissed):
    """The clicks are primary ones at the click point, as the player sees it: within a logical
    pixel of it on a scaled monitor (the player's positions are whole logical pixels), and
    exactly there on an unscaled one."""
    want = seen_by_player(run.bed, click_point(run.bed))
    slack = 0 if run.bed.scale == 1 else 1
    for _, _, button, position in clicks:
        expect(button == 1, f"the player saw button {button}, not the primary button 1")
        expect(abs(position[0] - want[0]) <= slack and abs(position[1] - want[1]) <= slack,
               f"a click landed at {position} of the player, not at "
               f"({want[0]:g}, {want[1]:g})")
    expect_about("first click after the notice was dismissed", clicks[0][0] - dismissed,
                 FIRST_TICK)
    gaps = [b[0] - a[0] for a, b in zip(clicks, clicks[1:])]
    print("gaps between clicks (s): " + " ".join(f"{g:.3f}" for g in gaps))
    for gap in gaps:
        expect(abs(gap - PERIOD) <= PERIOD_SLACK, f"two clicks came {gap:.3f} s apart")


def end_after_farewell(run, farewell, cues=("act", "deac")):
    dismissed = run.dismiss(farewell, "the farewell box")
    code, ended = run.wait_for_end(CLOSING_PAUSE + 3, "the program to end after the farewell")
    print(f"exit code {code}")
    expect(code == 0, f"the program ended with exit code {code}, expected 0")
    expect_about("end after the farewell was dismissed", ended - dismissed, CLOSING_PAUSE)
    expect_cues(run, list(cues))
    expect(run.stderr() == "", f"the program wrote to standard error: {run.stderr()!r}")


# --- scenarios ------------------------------------------------------------------------------


def session(run, ticks=4, step=(1, 0)):
    """Notice, clicks on the native Wayland window at the click point, a one-pixel move that
    the next tick notices without clicking, the farewell above the full-screen window, the
    closing cue and the end with code 0."""
    dismissed = start_up(run)
    point = click_point(run.bed)
    clicks = run.player.wait_for_clicks(ticks, dismissed,
                                        FIRST_TICK + (ticks - 1) * PERIOD + LATE + 3)
    expect_clicks(run, clicks, dismissed)
    expect_cues(run, ["act"])
    time.sleep(0.5)
    moved = time.monotonic()
    run.user.move(point[0] + step[0], point[1] + step[1])
    farewell, shown = run.wait_for_box("the farewell box after the pointer moved", PERIOD + 2)
    expect_about("farewell after the last click (at the next tick)", shown - clicks[-1][0],
                 PERIOD)
    expect(not run.player.buttons(since=moved),
           f"clicks after the pointer moved: {run.player.buttons(since=moved)}")
    end_after_farewell(run, farewell)


def left_handed(run):
    """GNOME's left-handed mouse setting on: the program's click still is the primary one."""
    session(run, ticks=2, step=(0, 1))


def session_closed(run):
    """mutter closes the program's session from outside (here: PipeWire, which carries the
    screen casts, goes away, and mutter ends every session that streams through it): the next
    tick deactivates instead of clicking, and nothing clicks after that."""
    dismissed = start_up(run)
    clicks = run.player.wait_for_clicks(2, dismissed, FIRST_TICK + PERIOD + LATE + 3)
    expect_clicks(run, clicks, dismissed)
    time.sleep(0.5)
    closed = time.monotonic()
    run.bed.stop_pipewire()
    farewell, shown = run.wait_for_box("the farewell box after the session closed", PERIOD + 2)
    expect_about("farewell after the last click (at the next tick)", shown - clicks[-1][0],
                 PERIOD)
    # The user's own session went with PipeWire too: a new one dismisses the farewell.
    run.bed.start_pipewire()
    run.user = desktop.wait_until("a new session for the user", lambda: _new_user(run.bed), 10)
    # The user's click on the farewell's OK button is the only press since, and it reached the
    # box, not the player (checked by dismiss).
    end_after_farewell(run, farewell)
    expect(not run.player.buttons(since=closed),
           f"the program clicked after its session closed: {run.player.buttons(since=closed)}")


def scaled(run):
    """A scaled monitor: the clicks land on the click point of the picture as on an unscaled
    one, half the width and 470/1080 of the height, whatever Xwayland's screen size is (in
    the logical layout it is the monitor's logical size, while mutter's pointer speaks its
    device pixels)."""
    session(run, ticks=3)


def scale_changes(run):
    """The user changes the monitor's scale during the watch (Settings' Displays panel): the
    click point taken in the old layout is no spot of the new one, so the next tick
    deactivates instead of clicking, and nothing clicks after that."""
    dismissed = start_up(run)
    clicks = run.player.wait_for_clicks(2, dismissed, FIRST_TICK + PERIOD + LATE + 3)
    expect_clicks(run, clicks, dismissed)
    time.sleep(0.5)
    changed = time.monotonic()
    run.bed.set_scale(1.25)
    farewell, shown = run.wait_for_box("the farewell box after the scale changed", PERIOD + 2)
    expect_about("farewell after the last click (at the next tick)", shown - clicks[-1][0],
                 PERIOD)
    # mutter ends every screen cast of the monitor on the change, the user's too.
    run.user = desktop.wait_until("a new session for the user", lambda: _new_user(run.bed), 10)
    end_after_farewell(run, farewell)
    expect(not run.player.buttons(since=changed),
           f"the program clicked after the scale changed: {run.player.buttons(since=changed)}")


def other_monitor(run):
    """The user moves the pointer onto the second monitor, which the program's stream does not
    record: the stream's cursor metadata turns invalid, the read fails, and the next tick
    deactivates instead of clicking. A backend that kept the last position it had seen (the
    click point) would go on clicking wherever the user's pointer is on the other monitor."""
    dismissed = start_up(run)
    clicks = run.player.wait_for_clicks(2, dismissed, FIRST_TICK + PERIOD + LATE + 3)
    expect_clicks(run, clicks, dismissed)
    time.sleep(0.5)
    moved = time.monotonic()
    run.user.move_by(run.bed.monitor_pixels[0], 0)
    farewell, shown = run.wait_for_box("the farewell box after the pointer left the monitor",
                                       PERIOD + 2)
    expect_about("farewell after the last click (at the next tick)", shown - clicks[-1][0],
                 PERIOD)
    end_after_farewell(run, farewell)
    expect(not run.player.buttons(since=moved),
           f"the program clicked after the pointer left: {run.player.buttons(since=moved)}")


def _new_user(bed):
    try:
        return RemoteUser(bed)
    except Failure:
        return None


def expect_refusal(done, name, sentence):
    print(f"{name}: exit code {done['code']}, standard error {done['stderr']!r}")
    expect(done["code"] == 1, f"{name}: exit code {done['code']}, expected 1")
    expect(sentence in done["stderr"], f"{name}: standard error {done['stderr']!r} does not say "
           f"{sentence!r}")


def run_until_box(argv, env, timeout=20):
    """Runs the program until its one box shows, dismisses it with Return through the X
    server (XTest; the box has the focus), and returns its exit code, standard error and
    whether a box showed."""

    def x_tool(*args, check=True):
        done = subprocess.run(["xdotool", *args], env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=desktop.TOOL_TIMEOUT)
        if check and done.returncode != 0:
            raise Failure(f"xdotool {' '.join(args)} failed: {done.stderr.strip()}")
        return done.stdout.split()

    with tempfile.TemporaryFile("w+") as stderr:
        process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stderr=stderr,
                                   start_new_session=True)
        try:
            box = desktop.wait_until(
                "the program's box", lambda: process.poll() is not None or x_tool(
                    "search", "--onlyvisible", "--class", f"^{BOX_CLASS}$", check=False), timeout)
            if box is not True:
                x_tool("windowfocus", "--sync", box[0])
                x_tool("key", "Return")
            code = desktop.wait_for_exit(process, 5, "the program to end after its box")
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        stderr.seek(0)
        return {"code": code, "stderr": stderr.read(), "box": box is not True}


def refused_without_mutter(args, work, processes):
    """A Wayland session whose bus has no mutter interfaces, or no bus at all: the program
    refuses with a box and the sentence on standard error, exit code 1, the pointer unmoved."""
    bed = GnomeSession(processes, work, mutter=False, pipewire=False)
    xvfb = desktop.Xvfb(processes, 1280, 800, log=subprocess.DEVNULL, bus=False)
    desktop.move_pointer(xvfb.display, 10, 10)
    # The bed's bus, which has no mutter on it, and an X server that stands for Xwayland.
    env = dict(bed.env, DISPLAY=xvfb.display, WAYLAND_DISPLAY="wayland-0",
               XDG_SESSION_TYPE="wayland")
    env.pop("XAUTHORITY", None)
    sentence = "It works in GNOME's Wayland session and in X11 sessions"
    cases = [
        ("a session bus without mutter", env),
        ("no session bus at all", dict(env, DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent")),
    ]
    for name, case_env in cases:
        done = run_until_box([args.verrimot], case_env)
        expect_refusal(done, name, sentence)
        expect(done["box"], f"{name}: no box showed")
        expect(desktop.pointer_position(xvfb.display) == (10, 10), f"{name}: the pointer moved")


def no_pipewire(args, work, processes):
    """mutter answers but PipeWire does not run, so the screen cast cannot start: a clear
    error box before anything moves or clicks, and exit code 1."""
    bed = GnomeSession(processes, work, pipewire=False)
    done = run_until_box([args.verrimot], bed.env)
    expect_refusal(done, "no PipeWire", "Verrimot cannot use GNOME's remote desktop: ")
    expect(done["box"], "no error box showed")


SCENARIOS = {
    "session": (session, {}),
    "left-handed": (left_handed,
                    {"settings": [("org.gnome.desktop.peripherals.mouse left-handed", "true")]}),
    "session-closed": (session_closed, {}),
    "other-monitor": (other_monitor, {"monitors": ((1280, 800), (1024, 768))}),
    # A high-density laptop screen at 200 %, in mutter's default (physical) layout.
    "scaled-200": (scaled, {"monitors": ((2560, 1600),), "scale": 2.0}),
    # Fractional scales, in the logical layout that Settings' fractional scaling switch gives.
    "scaled-150": (scaled, {"monitors": ((1920, 1200),), "scale": 1.5, "fractional": True}),
    "scaled-125": (scaled, {"monitors": ((1920, 1080),), "scale": 1.25, "fractional": True}),
    "scale-changes": (scale_changes,
                      {"monitors": ((1920, 1200),), "scale": 1.5, "fractional": True}),
}
OTHERS = {"refused-without-mutter": refused_without_mutter, "no-pipewire": no_pipewire}


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("scenario", choices=[*SCENARIOS, *OTHERS])
    for option in ("--verrimot", "--resources", "--artifacts"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="verrimot-gnome-") as work:
        with desktop.Processes() as processes:
            if args.scenario in OTHERS:
                OTHERS[args.scenario](args, work, processes)
            else:
                scenario, bed_options = SCENARIOS[args.scenario]
                bed = GnomeSession(processes, work, **bed_options)
                run = None
                try:
                    run = Run(processes, args, work, bed)
                    scenario(run)
                except BaseException:
                    if run is not None:
                        run.show_evidence(os.path.join(args.artifacts, args.scenario))
                    else:
                        print(bed.logs())
                    raise
    print("passed")


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print(f"FAILED: {failure}")
        sys.exit(1)
