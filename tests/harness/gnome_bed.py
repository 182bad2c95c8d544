"""A headless GNOME Wayland session of the test's own, and a scripted user on it.

GnomeSession starts, in a private XDG_RUNTIME_DIR (mode 0700) and HOME: a session bus
(dbus-daemon --session), PipeWire with WirePlumber (without it the screen-cast streams stay
paused), then `mutter --headless --wayland --virtual-monitor WxH`, which starts Xwayland for X
clients such as the program's boxes. Everything stops with the test's Processes.

RemoteUser stands for the person at the desktop: a remote-desktop session of its own on mutter's
D-Bus API, on a connection of its own that lasts as long as the object (mutter closes a session
when its caller's connection drops). Its moves and clicks are real pointer input to mutter, as a
mouse's would be: they reach Wayland and X windows alike and the program's stream sees them.

Player is the "video": a full-screen native Wayland window (wayland_player.py) that logs the
buttons it receives, where a player in a browser would receive them. Run is the program on the
bed, with the player and the user: it finds the program's boxes (Xwayland windows, by their
class) and clicks their OK buttons as the user.

Needs Debian's python3-gi (Gio) for the D-Bus calls.
"""

import glob
import os
import re
import subprocess
import sys
import time

import desktop
from desktop import Failure, expect
from timeline import TITLE

from gi.repository import Gio, GLib

HERE = os.path.dirname(os.path.abspath(__file__))

REMOTE_DESKTOP = "org.gnome.Mutter.RemoteDesktop"
SCREEN_CAST = "org.gnome.Mutter.ScreenCast"
BTN_LEFT = 0x110
X11_SOCKETS = "/tmp/.X11-unix"
# The boxes' OK button, from the box's bottom-right corner: inside the button of FLTK's own box
# and of the program's laid-out one alike.
OK_FROM_RIGHT, OK_FROM_BOTTOM = 55, 24
BOX_CLASS = "verrimot"  # the boxes' WM_CLASS


DISPLAY_CONFIG = "org.gnome.Mutter.DisplayConfig"
# mutter's experimental feature behind GNOME's fractional scaling switch: the "logical" layout,
# in which a monitor's place and size are logical pixels and its framebuffer is scaled.
FRACTIONAL_SCALING = "scale-monitor-framebuffer"


class GnomeSession:
    """The test bed. .env is the environment of a client of this session (WAYLAND_DISPLAY,
    DISPLAY and XAUTHORITY of its Xwayland, the session bus, XDG_RUNTIME_DIR, HOME).

    monitors are the virtual monitors' sizes in device pixels, the first one primary; scale
    sets the primary one's scale once mutter runs, fractional turns on the logical layout that
    fractional scales need (Settings' "Fractional Scaling" switch)."""

    def __init__(self, processes, work, monitors=((1280, 800),), settings=(), mutter=True,
                 pipewire=True, scale=None, fractional=False):
        self.processes, self.work = processes, work
        self.monitor_pixels = monitors[0]
        if fractional:
            settings = (*settings,
                        ("org.gnome.mutter experimental-features", f"['{FRACTIONAL_SCALING}']"))
        work = os.path.abspath(work)
        self.runtime = os.path.join(work, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        os.chmod(self.runtime, 0o700)
        self.home = os.path.join(work, "home")
        os.makedirs(self.home, exist_ok=True)
        base = desktop.clean_environment()
        base.update(XDG_RUNTIME_DIR=self.runtime, HOME=self.home,
                    XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                    XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                    NO_AT_BRIDGE="1")
        self.env = base
        self._logs = []
        self._start_bus()
        # GNOME's settings (dconf on this bus) before mutter starts, e.g.
        # ("org.gnome.desktop.peripherals.mouse left-handed", "true"); each is read back.
        for key, value in settings:
            schema, name = key.split()
            subprocess.run(["gsettings", "set", schema, name, value], env=self.env, check=True,
                           timeout=desktop.TOOL_TIMEOUT)
            now = subprocess.run(["gsettings", "get", schema, name], env=self.env, check=True,
                                 capture_output=True, text=True,
                                 timeout=desktop.TOOL_TIMEOUT).stdout.strip()
            if now != value:
                raise Failure(f"the setting {key} is {now}, not {value}")
        self.pipewire = self.wireplumber = None
        if pipewire:
            self.start_pipewire()
        self.mutter = None
        self.scale = 1.0
        if mutter:
            self._start_mutter(monitors)
            if scale is not None:
                self.set_scale(scale)

    def _log(self, name):
        log = open(os.path.join(self.work, f"{name}.log"), "w")
        self._logs.append(log)
        return log

    def _start_bus(self):
        bus = desktop.SessionBus(self.processes, self.env, f"unix:path={self.runtime}/bus",
                                 log=self._log("dbus"))
        self.bus_process = bus.process
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.address

    def start_pipewire(self):
        """PipeWire and WirePlumber (again, after stop_pipewire)."""
        self.pipewire = self.processes.start(["pipewire"], env=self.env,
                                             stdout=self._log("pipewire"),
                                             stderr=subprocess.STDOUT)
        socket = os.path.join(self.runtime, "pipewire-0")
        desktop.wait_until("PipeWire to listen", lambda: os.path.exists(socket), 10)
        self.wireplumber = self.processes.start(["wireplumber"], env=self.env,
                                                stdout=self._log("wireplumber"),
                                                stderr=subprocess.STDOUT)

    def stop_pipewire(self):
        """Ends PipeWire and WirePlumber, as a crashing or restarting PipeWire would go."""
        for process in (self.wireplumber, self.pipewire):
            if process is not None:
                self.processes.stop(process)
        self.pipewire = self.wireplumber = None
        socket = os.path.join(self.runtime, "pipewire-0")
        desktop.wait_until("PipeWire's socket to go", lambda: not os.path.exists(socket), 5)

    def _start_mutter(self, monitors):
        # What systemd-tmpfiles makes at boot on every desktop (tmpfiles.d/x11.conf); mutter 48
        # starts no Xwayland without it.
        if not os.path.isdir(X11_SOCKETS):
            os.makedirs(X11_SOCKETS, exist_ok=True)
            os.chmod(X11_SOCKETS, 0o1777)
        log_path = os.path.join(self.work, "mutter.log")
        argv = ["mutter", "--headless", "--wayland"]
        for width, height in monitors:
            argv += ["--virtual-monitor", f"{width}x{height}"]
        with open(log_path, "w") as log:
            self.mutter = self.processes.start(argv, env=self.env, stdout=log,
                                               stderr=subprocess.STDOUT)

        def announced():
            if self.mutter.poll() is not None:
                raise Failure(f"mutter ended at start (exit code {self.mutter.returncode}): "
                              + open(log_path).read())
            with open(log_path) as log:
                text = log.read()
            x11 = re.search(r"Using public X11 display (:\d+)", text)
            wayland = re.search(r"Using Wayland display name '([^']+)'", text)
            return (x11.group(1), wayland.group(1)) if x11 and wayland else None

        display, wayland = desktop.wait_until("mutter to start", announced, 20)
        auth = desktop.wait_until(
            "Xwayland's authority file",
            lambda: glob.glob(os.path.join(self.runtime, ".mutter-Xwaylandauth.*")), 10)
        self.env.update(WAYLAND_DISPLAY=wayland, DISPLAY=display, XAUTHORITY=auth[0],
                        XDG_SESSION_TYPE="wayland")
        self.display = display
        desktop.wait_until("mutter's remote desktop on the bus",
                           lambda: self.name_has_owner(REMOTE_DESKTOP)
                           and self.name_has_owner(SCREEN_CAST), 10)

    def _display_config(self, method, args=None):
        bus = Gio.DBusConnection.new_for_address_sync(
            self.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        try:
            return bus.call_sync(DISPLAY_CONFIG, "/org/gnome/Mutter/DisplayConfig", DISPLAY_CONFIG,
                                 method, args, None, Gio.DBusCallFlags.NONE, 5000,
                                 None).unpack()
        except GLib.Error as error:
            raise Failure(f"DisplayConfig.{method} failed: {error.message}") from None
        finally:
            bus.close_sync(None)

    def layout(self):
        """mutter's layout mode: "logical" (fractional scaling on) or "physical"."""
        props = self._display_config("GetCurrentState")[3]
        return {1: "logical", 2: "physical"}.get(props.get("layout-mode"), "physical")

    def set_scale(self, scale):
        """Sets the primary monitor's scale, as Settings' Displays panel does (for the session
        only: ApplyMonitorsConfig's temporary method), and waits until mutter and Xwayland have
        taken it. scale must be one mutter offers for the monitor's mode (within 0.01; mutter
        rounds them so that the logical size is whole pixels)."""
        serial, monitors, _, _ = self._display_config("GetCurrentState")
        (connector, *_), modes, _ = monitors[0]
        mode = next(m for m in modes if m[6].get("is-current"))
        offered = [s for s in mode[5] if abs(s - scale) < 0.01]
        expect(offered, f"mutter offers the scales {mode[5]} for {mode[0]}, not {scale}")
        self._display_config("ApplyMonitorsConfig", GLib.Variant(
            "(uua(iiduba(ssa{sv}))a{sv})",
            (serial, 1, [(0, 0, offered[0], 0, True, [(connector, mode[0], {})])], {})))
        desktop.wait_until(f"mutter to scale the monitor by {scale}", lambda: abs(
            self._display_config("GetCurrentState")[2][0][2] - offered[0]) < 1e-6, 5)
        self.scale = offered[0]
        width, height = self.monitor_pixels
        logical = self.layout() == "logical"
        # In the logical layout Xwayland's screen is the monitor's logical size.
        want = (round(width / self.scale), round(height / self.scale)) if logical else (width,
                                                                                       height)
        desktop.wait_until(f"Xwayland's primary monitor to be {want[0]}x{want[1]}",
                           lambda: self.x_primary() == want, 5)
        print(f"the monitor: {width}x{height} device pixels at scale {self.scale:g} "
              f"({self.layout()} layout); in Xwayland {want[0]}x{want[1]}")

    def x_primary(self):
        """The primary monitor's size in Xwayland's pixels: its RandR monitor at the origin,
        where the bed's mutter puts the primary one (Xwayland marks none primary at first)."""
        out = self.tool("xrandr", "--listmonitors")
        for width, height in re.findall(r"\s(\d+)/\d+x(\d+)/\d+\+0\+0\s", out + " "):
            return int(width), int(height)
        raise Failure(f"Xwayland has no monitor at the origin: {out}")

    def to_monitor(self, x, y):
        """A point of Xwayland's screen on the primary monitor (which mutter puts at the origin)
        in that monitor's device pixels, which the user's remote-desktop session moves in."""
        width, height = self.x_primary()
        return (round(x * self.monitor_pixels[0] / width),
                round(y * self.monitor_pixels[1] / height))

    def name_has_owner(self, name):
        done = subprocess.run(
            ["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
             "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", name],
            env=self.env, capture_output=True, text=True, timeout=desktop.TOOL_TIMEOUT)
        return done.returncode == 0 and "true" in done.stdout

    def tool(self, *argv, check=True):
        """Runs an X command-line tool on the session's Xwayland; its standard output."""
        try:
            done = subprocess.run(list(argv), env=self.env, stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True, timeout=desktop.TOOL_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure(f"{' '.join(argv)} did not return in time") from None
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

    def window_shown(self, window):
        out = self.tool("xdotool", "search", "--onlyvisible", "--name", ".*", check=False)
        return window in (int(w) for w in out.split())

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

    def x_pointer(self):
        """Where Xwayland last saw the pointer: over an X window, the pointer's position; over a
        Wayland window, the last position it had over an X one."""
        fields = dict(line.split("=", 1) for line in
                      self.tool("xdotool", "getmouselocation", "--shell").split())
        return int(fields["X"]), int(fields["Y"])

    def logs(self):
        text = ""
        for name in ("mutter", "pipewire", "wireplumber"):
            path = os.path.join(self.work, f"{name}.log")
            if os.path.exists(path):
                with open(path) as f:
                    text += f"--- {name}.log (last lines) ---\n" + "".join(f.readlines()[-15:])
        return text


class RemoteUser:
    """The person at the desktop, moving and clicking through a remote-desktop session of its
    own, recording the primary monitor so that its positions are that monitor's pixels."""

    def __init__(self, session):
        self.bus = Gio.DBusConnection.new_for_address_sync(
            session.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        self.session = self._call(REMOTE_DESKTOP, "/org/gnome/Mutter/RemoteDesktop",
                                  REMOTE_DESKTOP, "CreateSession")[0]
        session_id = self._call(REMOTE_DESKTOP, self.session, "org.freedesktop.DBus.Properties",
                                "Get", GLib.Variant("(ss)", (f"{REMOTE_DESKTOP}.Session",
                                                             "SessionId")))[0]
        cast = self._call(SCREEN_CAST, "/org/gnome/Mutter/ScreenCast", SCREEN_CAST,
                          "CreateSession",
                          GLib.Variant("(a{sv})", ({"remote-desktop-session-id":
                                                    GLib.Variant("s", session_id)},)))[0]
        self.stream = self._call(SCREEN_CAST, cast, f"{SCREEN_CAST}.Session", "RecordMonitor",
                                 GLib.Variant("(sa{sv})", ("", {})))[0]
        self._notify("Start")

    def _call(self, name, path, interface, method, args=None):
        try:
            return self.bus.call_sync(name, path, interface, method, args, None,
                                      Gio.DBusCallFlags.NONE, 5000, None).unpack()
        except GLib.Error as error:
            raise Failure(f"the user's {method} failed: {error.message}") from None

    def _notify(self, method, args=None):
        return self._call(REMOTE_DESKTOP, self.session, f"{REMOTE_DESKTOP}.Session", method, args)

    def move(self, x, y):
        self._notify("NotifyPointerMotionAbsolute", GLib.Variant("(sdd)", (self.stream, x, y)))

    def glide(self, x, y):
        """Moves onto (x, y) as a hand does, in a few small steps from nearby. mutter 48 gives
        an X window the pointer on a motion over it, not on a jump onto it."""
        for offset in (6, 3, 1, 0):
            self.move(x - offset, y - offset)
            time.sleep(0.01)

    def move_by(self, dx, dy):
        """A relative move, as a mouse makes: it may leave the recorded monitor."""
        self._notify("NotifyPointerMotionRelative", GLib.Variant("(dd)", (dx, dy)))

    def click(self, x, y):
        """Moves to (x, y), then presses and releases; returns when the release was sent."""
        self.glide(x, y)
        time.sleep(0.05)
        self._notify("NotifyPointerButton", GLib.Variant("(ib)", (BTN_LEFT, True)))
        self._notify("NotifyPointerButton", GLib.Variant("(ib)", (BTN_LEFT, False)))
        return time.monotonic()

    def close(self):
        self.bus.close_sync(None)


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
