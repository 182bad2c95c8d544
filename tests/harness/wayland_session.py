"""What the Wayland beds (gnome_bed.py, kde_bed.py, wlr_bed.py) share: the X side of a session
(the program's boxes are Xwayland windows), the full-screen native Wayland player, and a run of
the program on a bed with the player and the user.

A bed gives: .env (a client's environment), .home, .work, logical_width() (the primary
monitor's width in logical pixels), .user_size (the primary monitor in
the coordinates the user moves in), .player_scale (how many of those make one of the player's
logical pixels), new_user() (the person at the desk: move, glide, click, close) and logs()
(the daemons' last lines, which show_evidence() prints on a failure).

Player is the "video": a full-screen native Wayland window (wayland_player.py) that logs the
buttons it receives, where a player in a browser would receive them. WaylandRun is the program
on the bed: it finds the program's boxes (Xwayland windows, by their class) and clicks their OK
buttons as the user. Below them, the parts of a scenario that every Wayland suite plays the
same: the start-up, the checks of the clicks and of the farewell, and a whole session.
"""

import os
import re
import signal
import subprocess
import sys
import time

import desktop
import program_run
from checks import (LATE, PERIOD_SLACK, WAIT, end_after_farewell, expect_about, expect_cues,
                    expect_nothing_written)
from desktop import Failure, expect
from notification_server import NotificationServer
from program_run import ProgramRun, SecondStart
from timeline import CANNOT_START, CLOSING_PAUSE, FIRST_TICK, PERIOD, POINTER_PLACED, TITLE

HERE = os.path.dirname(os.path.abspath(__file__))
BOX_CLASS = "verrimot"  # the boxes' WM_CLASS


class XwaylandSide:
    """The session's X server, Xwayland, as the program's boxes are shown on it."""

    @staticmethod
    def x_display_of(pid):
        """The X display of the socket the compositor pid listens on (KWin and wlroots make the
        sockets themselves and hand them to Xwayland, started when the first X client comes),
        found by the socket's inode among its descriptors."""
        try:
            inodes = set()
            for fd in os.listdir(f"/proc/{pid}/fd"):
                found = re.fullmatch(r"socket:\[(\d+)\]", os.readlink(f"/proc/{pid}/fd/{fd}"))
                if found:
                    inodes.add(found.group(1))
        except OSError:
            return None
        with open("/proc/net/unix") as sockets:
            for line in list(sockets)[1:]:
                fields = line.split()
                # Inode and path of a listening socket (state 01).
                if len(fields) >= 8 and fields[5] == "01" and fields[6] in inodes:
                    found = re.fullmatch(r"@?/tmp/\.X11-unix/X(\d+)", fields[7])
                    if found:
                        return f":{found.group(1)}"
        return None

    def tool(self, *argv, check=True, timeout=desktop.TOOL_TIMEOUT):
        """Runs an X command-line tool on the session's Xwayland; its standard output."""
        try:
            done = subprocess.run(list(argv), env=self.env, stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"{' '.join(argv)} did not return within {desktop.TOOL_TIMEOUT:g} s"
                          ) from None
        if check and done.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed: {done.stderr.strip()}")
        return done.stdout.strip()

    def find_windows(self, window_class):
        """The mapped X windows of exactly this class (the program's boxes: "verrimot"). Found
        by class, not by title: mutter 48 decorates X windows from a client of its own
        (mutter-x11-frames), whose frame window carries the client's title too, and whose
        geometry, with its invisible borders, is not the box's."""
        out = self.tool("xdotool", "search", "--onlyvisible", "--class", f"^{window_class}$",
                        check=False)
        return [int(w) for w in out.split()]

    def find_boxes(self):
        """The program's boxes on Xwayland now."""
        return self.find_windows(BOX_CLASS)

    def window_pid(self, window):
        return self.tool("xprop", "-id", str(window), "-notype",
                         "_NET_WM_PID").split("=")[-1].strip()

    def window_shown(self, window):
        out = self.tool("xdotool", "search", "--onlyvisible", "--name", ".*", check=False)
        return window in (int(w) for w in out.split())

    def boxes_evidence(self, boxes):
        """What the X side tells of the boxes for a failure: where each one is, what the window
        manager made of it (its states, the active window), and where Xwayland sees the
        pointer."""
        lines = []
        for window in boxes:
            try:
                lines.append(f"box {window}: at {self.window_geometry(window)}, "
                             f"shown {self.window_shown(window)}; " + "; ".join(
                                 self.tool("xprop", "-id", str(window), "WM_STATE",
                                           "_NET_WM_STATE", "_NET_WM_USER_TIME",
                                           check=False).splitlines()))
            except Failure as failure:
                lines.append(f"box {window}: {failure}")
        for argv in (["xprop", "-root", "_NET_ACTIVE_WINDOW"],
                     ["xdotool", "getmouselocation"], ["xwininfo", "-root", "-children"]):
            try:
                lines.append(f"{' '.join(argv)}: " + self.tool(*argv, check=False))
            except Failure as failure:
                lines.append(str(failure))
        return "--- the X side ---\n" + "\n".join(lines) + "\n"

    def window_geometry(self, window):
        """(x, y, width, height) of an X window on the screen. From xwininfo: xdotool's
        getwindowgeometry adds the window manager's frame offset twice under mutter."""
        return self._geometry(["-id", str(window)])

    def _geometry(self, which):
        fields = {}
        for line in self.tool("xwininfo", *which).splitlines():
            key, _, value = line.strip().partition(":")
            fields[key] = value.strip()
        return tuple(int(fields[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                              "Width", "Height"))

    def wayland_clients(self):
        """How many clients the compositor's Wayland display has: the connections accepted on
        its socket, which the kernel lists under the socket's path."""
        path = os.path.join(self.runtime, self.env["WAYLAND_DISPLAY"])
        with open("/proc/net/unix") as sockets:
            # Connected (state 03) and not the listening socket itself.
            return sum(1 for line in list(sockets)[1:]
                       if line.split()[5:6] == ["03"] and line.split()[7:8] == [path])

    def x_pointer(self):
        """Where Xwayland last saw the pointer: over an X window, the pointer's position; over a
        Wayland window, the last position it had over an X one."""
        fields = dict(line.split("=", 1) for line in
                      self.tool("xdotool", "getmouselocation", "--shell").split())
        return int(fields["X"]), int(fields["Y"])

    def x_primary_area(self):
        """The primary monitor in Xwayland's pixels, (x, y, width, height): its RandR monitor
        marked primary (mutter marks the one it makes primary), else the one at the origin,
        where the beds' compositors put the primary one (KWin's Xwayland marks none at
        first)."""
        out = self.tool("xrandr", "--listmonitors")
        monitors = re.findall(r"\s\+(\*?)\S+\s+(\d+)/-?\d+x(\d+)/-?\d+\+(-?\d+)\+(-?\d+)\s",
                              out + " ")
        for wanted in (lambda m: m[0] == "*", lambda m: m[3:] == ("0", "0")):
            for marked, width, height, x, y in filter(wanted, monitors):
                return int(x), int(y), int(width), int(height)
        raise Failure(f"Xwayland has no primary monitor nor one at the origin: {out}")

    def x_primary(self):
        """The primary monitor's size in Xwayland's pixels."""
        return self.x_primary_area()[2:]

    def to_user(self, x, y):
        """A point of Xwayland's screen on the primary monitor in the coordinates the user
        moves in (user_size, the primary monitor's)."""
        left, top, width, height = self.x_primary_area()
        return (round((x - left) * self.user_size[0] / width),
                round((y - top) * self.user_size[1] / height))


    def logs(self):
        """The last lines of the session's daemons' logs (the bed's daemons), for a failure."""
        text = ""
        for name in self.daemons:
            path = os.path.join(self.work, f"{name}.log")
            if os.path.exists(path):
                with open(path) as f:
                    text += f"--- {name}.log (last lines) ---\n" + "".join(f.readlines()[-15:])
        return text

    def show_evidence(self, folder):
        print(self.logs(), end="")

    def click_point(self):
        """Where the program clicks, in the user's coordinates."""
        return desktop.click_point(*self.user_size)

    def seen_by_player(self, point):
        """A point of the user's coordinates as the full-screen player receives it, in its
        logical pixels."""
        return (point[0] / self.player_scale, point[1] / self.player_scale)

    def click_slack(self):
        """How far, in the player's logical pixels, a click may land from the click point as
        the player sees it: exactly there where the user's pixels are the player's, within one
        where the pointer moves in device pixels that a scale need not divide into whole
        logical ones (mutter's and wlroots' at 125 % or 150 %)."""
        return 0 if self.player_scale == 1 else 1


class ButtonLog:
    """What a player that logs the buttons it receives offers: clicks from its buttons()."""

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


class Player(ButtonLog):
    """The full-screen native Wayland window and its log (with motion: the pointer's moves over
    it too)."""

    def __init__(self, processes, bed, work, motion=False, hide_pointer=False, bus=True,
                 animate=False, monitor_at=None, windowed=False, until_active=False):
        """hide_pointer: hides the pointer as streaming players do (wayland_player.py); bus:
        False for a player that does not use the session bus (GTK ends with its bus, where
        a browser would not); animate: repaints as a playing video does; monitor_at: (x, y) of
        the desktop's logical layout, full screen on the monitor there; windowed: not full
        screen. until_active: returns only once the compositor has made it the active window,
        as a video is before the program starts over it: a busy KWin activates a new window
        up to half a second after its full-screen size, and then puts it above a box that
        opened meanwhile."""
        self.log_path = os.path.join(work, "player.log")
        env = dict(bed.env, GDK_BACKEND="wayland")
        if not bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"
        argv = [sys.executable, os.path.join(HERE, "wayland_player.py")]
        argv += ["--motion"] if motion else []
        argv += ["--hide-pointer"] if hide_pointer else []
        argv += ["--animate"] if animate else []
        argv += [f"--monitor-at={monitor_at[0]},{monitor_at[1]}"] if monitor_at else []
        argv += ["--windowed"] if windowed else []
        with open(self.log_path, "w") as log:
            self.process = processes.start(argv, env=env, stdout=log, stderr=subprocess.STDOUT)
        self.width, self.height = desktop.wait_until(
            "the player to cover the monitor", self._size, 30)
        if until_active:
            desktop.wait_until("the player to be the active window (its keyboard focus)",
                               self.active, 30)

    def active(self):
        """Whether the player has the keyboard focus, as the active window has it."""
        focus = [f[2] for f in self._lines() if len(f) == 3 and f[1] == "focus"]
        return bool(focus) and focus[-1] == "in"

    def _lines(self):
        with open(self.log_path) as log:
            return [line.split() for line in log if line.endswith("\n")]

    def size_now(self):
        """The window's size as it last changed: a compositor may show a full-screen window at a
        passing size first (mutter 51 does, with two monitors)."""
        return self._size()

    def _size(self):
        if self.process.poll() is not None:
            raise Failure("the player ended: " + open(self.log_path).read())
        sizes = [(int(f[2]), int(f[3])) for f in self._lines() if len(f) == 4 and f[1] == "size"]
        return sizes[-1] if sizes else None

    def pointer_states(self, since=float("-inf")):
        """(time, "hidden" or "shown") each time the player (with hide_pointer) hid or showed
        the pointer."""
        return [(float(f[0]), f[2]) for f in self._lines()
                if len(f) == 3 and f[1] == "pointer" and float(f[0]) >= since]

    def motions(self):
        """(x, y) of each move of the pointer over the window (with motion), in its logical
        pixels."""
        return [(float(f[2]), float(f[3])) for f in self._lines()
                if len(f) == 4 and f[1] == "motion"]

    def buttons(self, since=float("-inf")):
        """(time, kind, button, (x, y)) of each press and release at or after since, (x, y) in
        the window's logical pixels."""
        return [(float(f[0]), f[1], int(f[2]), (float(f[3]), float(f[4]))) for f in self._lines()
                if len(f) == 5 and f[1] in ("press", "release") and float(f[0]) >= since]

class WaylandRun(ProgramRun):
    """The program on a Wayland bed (program_run.ProgramRun), with the player full screen and
    the user at the desk (bed.new_user()). The compositor and the other daemons keep their
    state in the bed's folders, the program in its own."""

    def __init__(self, processes, args, work, bed):
        super().__init__(processes, args, work, bed)
        self.player = None
        self.player_options = {}  # for Player: hide_pointer, bus
        self.user = bed.new_user()
        # The notice's size at 100 %, where a scenario checks the boxes' scale against it.
        self.notice_at_100 = None

    def box_scale(self):
        """The scale the boxes must be drawn at: X pixels per logical pixel of the primary
        monitor, more than 1 where the compositor lets X clients draw in device pixels, 1 where
        it scales them itself."""
        return max(1.0, self.bed.x_primary()[0] / self.bed.logical_width())

    def expect_box(self, window, what, others):
        title = self.bed.tool("xdotool", "getwindowname", str(window))
        expect(title == TITLE, f"{what}: the box is titled {title!r}, not {TITLE!r}")

    def dismiss(self, window, what, closes=None, by="click"):
        """Clicks the box's OK button as the user. The pointer goes there first, and the click
        is made once Xwayland sees the pointer there (over an X window, i.e. the box: it is the
        only one) rather than over the full-screen player: a box below the player would
        never close. Returns when the button's release was sent and the box has closed (or
        closes(), for a box that may lie below another one just like it). by "key": presses
        Return instead, wherever the X keyboard focus is."""
        if by == "key":
            # An XTest key on Xwayland, to whichever X window has the focus, as GNOME gives it
            # to the box: the user's remote-desktop keys did not reach the box reliably on
            # mutter 43.
            pressed = time.monotonic()
            self.bed.tool("xdotool", "key", "Return")
            desktop.wait_until(f"{what} to close on Return",
                               closes or (lambda: not self.bed.window_shown(window)), 15)
            return pressed
        def over_box():
            button = desktop.ok_button(self.bed.window_geometry(window), self.box_scale())
            # The box is placed in Xwayland's pixels, the user moves in its own.
            point = self.bed.to_user(*button)
            self.user.glide(*point)
            time.sleep(0.05)
            seen = self.bed.x_pointer()
            near = abs(seen[0] - button[0]) <= 1 and abs(seen[1] - button[1]) <= 1
            return point if near else None

        point = desktop.wait_until(f"the pointer to be over {what} (above the player)",
                                   over_box, 15, 0.1)
        before = time.monotonic()
        clicked = self.user.click(*point)
        desktop.wait_until(f"{what} to close on a click on its OK button",
                           closes or (lambda: not self.bed.window_shown(window)), 15)
        if self.player:
            expect(not self.player.buttons(since=before),
                   f"the click on {what} reached the player: the box was below it")
        return clicked

    def start_player(self):
        """The user starts the video, full screen, as the notice told them to: a window that
        repaints as a playing video does where the bed says so (bed.animated_player)."""
        options = dict(self.player_options)
        options.setdefault("animate", getattr(self.bed, "animated_player", False))
        self.player = Player(self.processes, self.bed, self.work, **options)

    def as_user_starts(self):
        """The last run's video closed, and its boxes' ids forgotten (a new client may get the
        window ids of one that has gone)."""
        if self.player is not None:
            self.processes.stop(self.player.process)
            self.player = None
        self.boxes_seen.clear()

    def start_video(self):
        self.start_player()

    def click_point(self):
        return self.bed.click_point()

    def move_pointer(self, x, y):
        self.user.move(x, y)

    def wait_for_placement(self, what):
        """Nothing to wait for: the beds tell where the pointer is through the player's clicks
        and motions, which the scenarios look at."""

    def wait_for_clicks(self, count, since, timeout):
        return self.player.wait_for_clicks(count, since, timeout)

    def buttons_since(self, since):
        """The presses and releases the full-screen player received since then."""
        return self.player.buttons(since) if self.player is not None else []

    def show_evidence(self, folder):
        path = os.path.join(self.work, "player.log")
        if os.path.exists(path):
            with open(path) as f:
                print(f"--- player.log ---\n{f.read()}", end="")
        super().show_evidence(folder)


def run_scenario(processes, args, work, bed, scenario, name):
    """scenario(run) for a run of the program on bed; on a failure, its evidence is printed
    (and kept under args.artifacts/name)."""
    program_run.run_scenario(processes, args, work, bed, scenario, name, WaylandRun)


def start_to_video(run):
    """From the start to the notice dismissed by the user, who then starts the full-screen
    video and moves the pointer during the pause, which deactivates nothing. Returns when the
    notice was dismissed."""
    run.start()
    notice, _ = run.wait_for_box("the start-up notice", 30)
    if run.notice_at_100:
        scale = run.box_scale()
        size = run.bed.window_geometry(notice)[2:]
        print(f"the notice: {size[0]} x {size[1]} at {scale:.3f} X pixels per logical pixel")
        desktop.expect_scaled(size, run.notice_at_100, scale, "the notice")
    dismissed = run.dismiss(notice, "the start-up notice")
    run.start_player()
    expect(time.monotonic() - dismissed < 4, "the player took too long to start")
    width, height = run.bed.user_size
    run.user.move(width - 1, height - 1)
    return dismissed


def expect_clicks_at_point(run, clicks, slack=None):
    """The clicks are primary ones at the click point as the player sees it, within slack of
    the player's logical pixels (by default the bed's click_slack())."""
    slack = run.bed.click_slack() if slack is None else slack
    want = run.bed.seen_by_player(run.bed.click_point())
    for _, _, button, position in clicks:
        expect(button == 1, f"the player saw button {button}, not the primary button 1")
        expect(abs(position[0] - want[0]) <= slack and abs(position[1] - want[1]) <= slack,
               f"a click landed at {position} of the player, not at "
               f"({want[0]:g}, {want[1]:g})")


def expect_clicks(run, clicks, dismissed, slack=None):
    """The clicks are primary ones at the click point (expect_clicks_at_point), one a period
    from the first tick on."""
    expect_clicks_at_point(run, clicks, slack)
    expect_about("first click after the notice was dismissed", clicks[0][0] - dismissed,
                 FIRST_TICK)
    gaps = [b[0] - a[0] for a, b in zip(clicks, clicks[1:])]
    print("gaps between clicks (s): " + " ".join(f"{g:.3f}" for g in gaps))
    for gap in gaps:
        expect(abs(gap - PERIOD) <= PERIOD_SLACK, f"two clicks came {gap:.3f} s apart")


def last_tick(clicks):
    """When the tick of the last click came, as near as the player can tell: a click reaches
    the player late by however long the compositor took to deliver it, a busy machine's
    milliseconds or tens of them, while the program's ticks keep to the period. So the time is
    the least late click's, carried along the period to the last one."""
    return (min(click[0] - k * PERIOD for k, click in enumerate(clicks))
            + (len(clicks) - 1) * PERIOD)


def farewell_at_next_tick(run, clicks, what):
    """The farewell box, shown at the tick after the last click; returns the box."""
    farewell, shown = run.wait_for_box(f"the farewell box after {what}", PERIOD + WAIT)
    expect_about("farewell after the last click's tick (at the next tick)",
                 shown - last_tick(clicks), PERIOD)
    return farewell


def parse_scale_row(name, prefix):
    """A scale row's name, PREFIX-WIDTHxHEIGHT-SCALE[-native] (scale as a factor, 1.75, or a
    percentage, 175): ((width, height), scale, native), or None for another name."""
    found = re.fullmatch(re.escape(prefix) + r"-(\d+)x(\d+)-([\d.]+)(-native)?", name)
    if found is None:
        return None
    value = float(found.group(3))
    return ((int(found.group(1)), int(found.group(2))), value / 100 if value >= 10 else value,
            found.group(4) is not None)


def first_click(run, pointer_at=None):
    """At a resolution and a scale: after the program's placement the compositor has the
    pointer at the click point, and the first tick clicks there, taking that for unmoved: within
    a pixel of the user's coordinates where they are device pixels, which a compositor may
    round to its logical ones (sway and labwc keep the pointer a device pixel off at some
    fractional scales), exactly where they are the player's logical pixels. pointer_at() is
    where the compositor says the pointer is, in the user's coordinates; the click must then land
    where the player last saw the pointer (a full-screen window need not lie at the output's
    very origin at a fractional scale, so the player's own coordinates are not the output's).
    By default the player's last motion is where the pointer is. The program is then ended from
    outside."""
    run.player_options["motion"] = True
    dismissed = start_to_video(run)
    clicks = run.player.wait_for_clicks(1, dismissed, FIRST_TICK + WAIT)
    point = run.bed.click_point()
    scale = run.bed.player_scale
    slack = 0 if scale == 1 else 1
    motions = run.player.motions()
    expect(motions, "the player saw no motion of the pointer")
    last = motions[-1]
    seen = pointer_at() if pointer_at is not None else (last[0] * scale, last[1] * scale)
    print(f"the click point {point} at {scale:g} of the user's pixels to the player's; the "
          f"pointer at {seen} ({last} of the player); the first click at {clicks[0][3]} of the "
          "player")
    expect(seen is not None and abs(seen[0] - point[0]) <= slack + 0.01
           and abs(seen[1] - point[1]) <= slack + 0.01,
           f"the compositor has the pointer at {seen}, not at {point} (within {slack})")
    expect_about("first click after the notice was dismissed", clicks[0][0] - dismissed,
                 FIRST_TICK)
    for _, _, button, position in clicks:
        expect(button == 1, f"the player saw button {button}, not the primary button 1")
        if pointer_at is not None:
            expect(abs(position[0] - last[0]) <= 0.01 and abs(position[1] - last[1]) <= 0.01,
                   f"the click landed at {position} of the player, not where it saw the "
                   f"pointer, {last}")
            continue
        landed = (position[0] * scale, position[1] * scale)
        expect(abs(landed[0] - point[0]) <= slack + 0.01
               and abs(landed[1] - point[1]) <= slack + 0.01,
               f"the click landed at {position} of the player, {landed[0]:.2f},{landed[1]:.2f} "
               f"of the user's pixels, not at {point} (within {slack})")
    run.process.send_signal(signal.SIGTERM)
    code, _ = run.wait_for_end(5, "the program to end on SIGTERM")
    expect(code == -signal.SIGTERM, f"exit status {code} on SIGTERM")


def watched_session(run, ticks=4, step=(1, 0), slack=None, start=start_to_video):
    """Notice, clicks on the native Wayland window at the click point, a move by step that the
    next tick notices without clicking, the farewell above the full-screen window, the closing
    cue and the end with code 0; and not a file written all the while, nor a notification
    sent: the boxes say it all. start(run) takes it to the video, returning when the notice was
    dismissed."""
    notifications = NotificationServer(run.processes, run.bed.env, run.work)
    before = run.folders.listing()
    dismissed = start(run)
    clicks = run.player.wait_for_clicks(ticks, dismissed,
                                        FIRST_TICK + (ticks - 1) * PERIOD + WAIT)
    expect_clicks(run, clicks, dismissed, slack)
    expect_cues(run, ["act"])
    move_to_farewell(run, clicks, step)
    expect_nothing_written(run.folders, before, "the session")
    notifications.expect_none("a session with Xwayland")


def move_to_farewell(run, clicks, step=(1, 0)):
    """Half a second after the last of clicks the user moves by step from the click point: the
    next tick says farewell without clicking, and once it is dismissed the program ends with
    code 0, having played both cues."""
    time.sleep(0.5)
    moved = time.monotonic()
    point = run.bed.click_point()
    run.user.move(point[0] + step[0], point[1] + step[1])
    farewell = farewell_at_next_tick(run, clicks, "the pointer moved")
    expect(not run.player.buttons(since=moved),
           f"clicks after the pointer moved: {run.player.buttons(since=moved)}")
    end_after_farewell(run, farewell)


def run_to_its_end(args, env, what, timeout=30):
    """The program started with env, as from the applications menu: nobody reads what it
    writes. It must end with exit code 1 before timeout, having written nothing to standard
    output; returns its standard error."""
    started = time.monotonic()
    try:
        done = subprocess.run([args.verrimot], env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"{what}: the program did not end within {timeout:g} s") from None
    print(f"{what}: exit code {done.returncode} after {time.monotonic() - started:.2f} s, "
          f"standard error {done.stderr!r}")
    expect(done.returncode == 1, f"{what}: exit code {done.returncode}, expected 1")
    expect(done.stdout == "", f"{what}: the program wrote {done.stdout!r} to standard output")
    return done.stderr


def told_without_a_box(processes, args, work, bed, what):
    """The program started in bed, a session in which no X display can be opened, so that no
    box can show what it has to say: it says it on standard error and, for the user who started
    it from the applications menu, in a desktop notification titled CANNOT_START, received by
    the notification server on the bed's bus (notification_server.py); then it ends with exit
    code 1. Returns what it said."""
    notifications = NotificationServer(processes, bed.env, work)
    said = run_to_its_end(args, bed.env, what)
    received = notifications.received()
    print(f"{what}: notifications {received}")
    expect(len(received) == 1, f"{what}: {len(received)} notifications, expected one")
    sent = received[0]
    # The server reads markup in bodies; the program's words hold no character it gives a
    # meaning, so the body is the very text.
    expect(sent["app_name"] == "Verrimot" and sent["summary"] == CANNOT_START
           and sent["body"] == said.removesuffix("\n"),
           f"{what}: the notification is {sent}, not {CANNOT_START!r} with what the program "
           "said on standard error")
    return said


def told_though_notifications_hang(processes, args, work, bed, said):
    """The same start with a notification server on the bus that never answers (one that
    hangs): the program waits for it no longer than a bus call's time, 5 s, and ends as before.
    The test's limit, 15 s, leaves a busy machine room and is below sd-bus's own default for a
    call, 25 s, so that a wait left to that default fails too."""
    NotificationServer(processes, bed.env, work, mute=True)
    again = run_to_its_end(args, bed.env, "a notification server that never answers",
                           timeout=15)
    expect(again == said, f"with a server that hangs it said {again!r}, not {said!r}")


class HeldSecondStart(SecondStart):
    """A second start (program_run.SecondStart) that must open nothing in the compositor: what
    it holds (held()) stays as it was before the start, while the new start's box is open and
    after its end."""

    def __init__(self, run, when, held, meanwhile=lambda: None):
        self.held = held
        self.before = held()
        super().__init__(run, when, meanwhile)
        self.expect_held("while its box is open")

    def expect_held(self, when):
        now = self.held()
        print(f"{self.what}, {when}: the compositor holds {now}")
        expect(now == self.before, f"{self.what}, {when}: the compositor holds {now}, before "
               f"it {self.before}")

    def end(self):
        super().end()
        self.expect_held("after its end")


def second_start(run, held, ticks=3):
    """Verrimot started again while it runs, 0.1 s after its notice showed (a double click on
    its icon) and 1.3 s after the notice was dismissed (in the pause; an autostart, a start
    made by mistake): each second start shows its box and ends with code 0 when the user
    clicks its OK button, and opens nothing in the compositor (held(): what the compositor
    holds, its remote-desktop sessions, KWin scripts or Wayland clients, stays as it was); the
    first goes on as if nothing had happened: one train of clicks, a press a period from 8.5 s
    on (two trains would make a double click whenever they fall within 500 ms of each other),
    its cues alone, the farewell after the move, and then the compositor holds what it held
    before. The user's click on the box in the pause comes before the first start places the
    pointer, and the video starts after it."""
    before = held()
    run.start()
    notice, shown = run.wait_for_box("the first start's notice", 30)
    shown_at = run.bed.window_geometry(notice)[:2]
    at_notice = held()
    print(f"the compositor holds {before} before the start, {at_notice} at the notice")
    expect(at_notice != before, f"the first start opened nothing the bed can see: {before}")
    time.sleep(max(0.0, shown.by + 0.1 - time.monotonic()))

    def drag_notice_aside():
        # A second start's box opens where the notice is, above or below it as each compositor
        # stacks another program's window: the user moves the notice out of its way.
        run.bed.tool("xdotool", "windowmove", str(notice), "0", "0")
        desktop.wait_until("the notice to move aside",
                           lambda: run.bed.window_geometry(notice)[:2] != shown_at, 5)

    HeldSecondStart(run, "0.1 s after the first's notice showed", held, drag_notice_aside).end()
    expect(run.bed.window_shown(notice), "the first's notice closed")
    dismissed = run.dismiss(notice, "the first start's notice")
    time.sleep(max(0.0, dismissed + 1.3 - time.monotonic()))
    HeldSecondStart(run, "1.3 s after the first's notice was dismissed", held).end()
    late = time.monotonic() - dismissed
    expect(late < POINTER_PLACED - 0.5, f"the second start in the pause ended {late:.1f} s after "
           "the notice was dismissed: too late to tell the click on its box from a move")
    run.start_player()
    clicks = run.player.wait_for_clicks(ticks, dismissed,
                                        FIRST_TICK + (ticks - 1) * PERIOD + WAIT)
    expect_clicks_at_point(run, clicks)
    # Each on the first start's time line, a late delivery (the player is a process on a busy
    # machine too) within LATE of it; a second train would be clicks beside them.
    for k, click in enumerate(clicks):
        expect_about(f"click {k + 1} after the notice was dismissed", click[0] - dismissed,
                     FIRST_TICK + k * PERIOD)
    every = run.player.clicks(dismissed)
    expect(len(every) == ticks, f"expected one train of {ticks} clicks by now: {every}")
    move_to_farewell(run, clicks)
    # The player, a client of the compositor too, came after the first look.
    run.processes.stop(run.player.process)
    desktop.wait_until(f"the compositor to hold {before} again after the end",
                       lambda: held() == before, 5)


# How much processor time the program may use in the seconds after a fault: a handful of
# wakes (the next tick, the farewell drawn) cost a few milliseconds; a loop that spins on a
# dead connection costs the whole 10 s.
FAULT_WINDOW = 10.0
FAULT_CPU_LIMIT = 0.1


def expect_idle_after(run, fault_at, cpu_before, what):
    """The program, if it still runs, used less than FAULT_CPU_LIMIT of processor time in the
    FAULT_WINDOW seconds after the fault (or until it ended)."""
    deadline = fault_at + FAULT_WINDOW
    cpu = cpu_before
    while time.monotonic() < deadline and run.process.poll() is None:
        cpu = desktop.cpu_seconds(run.process.pid) or cpu
        time.sleep(0.1)
    cpu = desktop.cpu_seconds(run.process.pid) or cpu
    used = cpu - cpu_before
    print(f"processor time of the program in the {FAULT_WINDOW:g} s after {what}: "
          f"{1000 * used:.1f} ms")
    expect(used < FAULT_CPU_LIMIT, f"the program used {1000 * used:.0f} ms of processor time "
           f"in the {FAULT_WINDOW:g} s after {what}: it spins")


def session_bus_killed(run, dismiss=None):
    """The session's bus dies while the program clicks (its dbus-daemon killed): the program
    stops watching the dead connection instead of spinning on it, and the next tick finds the
    path gone and says farewell; nothing clicks after the bus went, and the program ends when
    the farewell is dismissed. Where the compositor goes down with the bus and takes Xwayland
    with it, the program cannot show a box: it says on standard error that it lost its display,
    and ends with exit code 1. dismiss(run, box) dismisses the farewell without the bus."""
    dismissed = start_to_video(run)
    clicks = run.player.wait_for_clicks(2, dismissed, FIRST_TICK + PERIOD + LATE + 3)
    expect_clicks(run, clicks, dismissed)
    time.sleep(0.5)
    cpu = desktop.cpu_seconds(run.process.pid)
    killed = time.monotonic()
    os.kill(run.bed.bus_process.pid, 9)
    run.bed.bus_process.wait(5)
    ended = None

    def farewell_or_end():
        nonlocal ended
        if run.process.poll() is not None:
            ended = run.process.returncode
            return True
        found = [w for w in run.bed.find_windows(BOX_CLASS) if w not in run.boxes_seen]
        return found or None

    found = desktop.wait_until("the farewell box (or the program's end) after the bus went",
                               farewell_or_end, PERIOD + 2)
    expect_idle_after(run, killed, cpu, "the bus went")
    if run.player.process.poll() is None:
        expect(not run.player.buttons(since=killed),
               f"clicks after the bus went: {run.player.buttons(since=killed)}")
    if ended is not None:
        print(f"the program ended with exit code {ended}: {run.stderr()!r}")
        expect(ended == 1 and "lost its connection to the X display" in run.stderr(),
               f"exit code {ended} and {run.stderr()!r}, not the lost display's message")
        return
    farewell = found[0]
    run.boxes_seen.append(farewell)
    print("the farewell showed after the bus went")
    if dismiss:
        dismiss(run, farewell)
        code, _ = run.wait_for_end(CLOSING_PAUSE + 3, "the program to end after the farewell")
        expect(code == 0, f"the program ended with exit code {code}, expected 0")
    else:
        end_after_farewell(run, farewell)
