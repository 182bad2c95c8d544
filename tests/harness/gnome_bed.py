"""A headless GNOME Wayland session of the test's own, and a scripted user on it.

GnomeSession starts, in a private XDG_RUNTIME_DIR (mode 0700) and HOME: a session bus
(dbus-daemon --session) and a system bus of its own, PipeWire with WirePlumber (without it the
screen-cast streams stay paused), then GNOME Shell as users run it, headless (`gnome-shell
--wayland --headless --virtual-monitor WxH`, no unsafe mode), which starts Xwayland for X
clients such as the program's boxes; or, where a scenario says why, bare mutter (`mutter
--headless --wayland ...`). Everything stops with the test's Processes.

RemoteUser stands for the person at the desktop: a remote-desktop session of its own on mutter's
D-Bus API, on a connection of its own that lasts as long as the object (mutter closes a session
when its caller's connection drops). Its moves and clicks are real pointer input to mutter, as a
mouse's would be: they reach Wayland and X windows alike and the program's stream sees them.

The player and the program's run on the bed are wayland_session.py's, shared with KDE's bed.

Needs Debian's python3-gi (Gio) for the D-Bus calls.
"""

import glob
import math
import os
import re
import subprocess
import sys
import threading
import time

import desktop
from desktop import Failure, expect
from session_bed import SessionBed
from wayland_session import XwaylandSide

from gi.repository import Gio, GLib

REMOTE_DESKTOP = "org.gnome.Mutter.RemoteDesktop"
SCREEN_CAST = "org.gnome.Mutter.ScreenCast"
BTN_LEFT = 0x110
LEFT_SHIFT = 42  # evdev's KEY_LEFTSHIFT


DISPLAY_CONFIG = "org.gnome.Mutter.DisplayConfig"
# mutter's experimental feature behind GNOME's fractional scaling switch: the "logical" layout,
# in which a monitor's place and size are logical pixels and its framebuffer is scaled.
FRACTIONAL_SCALING = "scale-monitor-framebuffer"
# ... and the one (mutter 47 and later) with which Xwayland's clients draw in device pixels,
# the logical size times the scale rounded up, instead of being scaled by mutter.
XWAYLAND_NATIVE_SCALING = "xwayland-native-scaling"


SHELL = "org.gnome.Shell"
# What a system bus of the bed's own lets its clients do: everything, as the session bus does.
# GNOME Shell 43 does not start without a system bus (it asks logind, accounts and the network
# there, and does without them when they are not there).
SYSTEM_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>{address}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class GnomeSession(SessionBed, XwaylandSide):
    daemons = ("gnome-shell", "mutter", "pipewire", "wireplumber")  # whose logs tell of a failure

    """The test bed. .env is the environment of a client of this session (WAYLAND_DISPLAY,
    DISPLAY and XAUTHORITY of its Xwayland, the session bus, XDG_RUNTIME_DIR, HOME).

    monitors are the virtual monitors' sizes in device pixels, side by side from the left, the
    first one primary unless primary names another (made so once mutter runs, as Settings'
    Displays panel does); scale sets the primary one's scale once mutter runs, fractional turns
    on the logical layout that fractional scales need (Settings' "Fractional Scaling" switch),
    native with it Xwayland's native scaling (mutter's xwayland-native-scaling; always so on
    mutter 51). animated_player makes the suites' player window repaint as a playing video
    does. xwayland=False starts the compositor with --no-x11: a session without Xwayland, and
    without DISPLAY. sound_output False leaves PipeWire without an output. mutter=False starts
    no compositor at all; shell=False bare mutter instead of GNOME Shell."""

    def __init__(self, processes, work, monitors=((1280, 800),), settings=(), mutter=True,
                 pipewire=True, scale=None, fractional=False, native=False, primary=0,
                 animated_player=False, xwayland=True, sound_output=True, shell=True):
        self.xwayland = xwayland
        self._prepare(processes, work)
        self.shell = shell and mutter
        self.monitors, self.animated_player = monitors, animated_player
        # The user's remote-desktop session records the primary monitor: it moves in its device
        # pixels, which the monitor's scale divides into a Wayland window's logical ones.
        self.monitor_pixels = self.user_size = monitors[0]
        self.native = native
        # mutter 51 has no such feature any more: fractional scales are always there, and
        # Xwayland is always scaled natively.
        self.always_native = "experimental-features" not in subprocess.run(
            ["gsettings", "list-keys", "org.gnome.mutter"], capture_output=True, text=True,
            timeout=desktop.TOOL_TIMEOUT).stdout.split()
        if fractional and not self.always_native:
            features = [FRACTIONAL_SCALING, *([XWAYLAND_NATIVE_SCALING] if native else [])]
            settings = (*settings,
                        ("org.gnome.mutter experimental-features", repr(features)))
        self._start_bus()
        if self.shell:
            self._start_system_bus()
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
        if pipewire:
            self.start_pipewire(output=sound_output)
        self.mutter = None
        self.scale = self.player_scale = 1.0
        if mutter:
            self._start_mutter(monitors)
            if primary:
                self.make_primary(primary)
            if scale is not None:
                self.set_scale(scale)

    def _start_system_bus(self):
        config = os.path.join(self.work, "system-bus.conf")
        address = f"unix:path={self.runtime}/system_bus_socket"
        with open(config, "w") as f:
            f.write(SYSTEM_BUS_CONFIG.format(address=address))
        bus = desktop.SessionBus(self.processes, self.env, address, log=self._log("system-bus"),
                                 config=config)
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = bus.address

    def _start_mutter(self, monitors):
        # mutter 48 starts no Xwayland without the X11 sockets folder.
        self._make_x11_sockets_folder()
        name = "gnome-shell" if self.shell else "mutter"
        argv = ([name, "--wayland", "--headless"] if self.shell
                else [name, "--headless", "--wayland"])
        argv += [] if self.xwayland else ["--no-x11"]
        for width, height in monitors:
            argv += ["--virtual-monitor", f"{width}x{height}"]
        # A GNOME session says so to its programs (gnome-session sets it).
        env = dict(self.env, XDG_CURRENT_DESKTOP="GNOME") if self.shell else self.env
        display, wayland = self._start_compositor(name, argv, env)
        if wayland is None:
            # Once only: a second hang would be no chance.
            display, wayland = self._start_compositor(name, argv, env, again=True)
        self.env = env
        self.env.update(WAYLAND_DISPLAY=wayland, XDG_SESSION_TYPE="wayland")
        self.display = display
        if self.xwayland:
            auth = desktop.wait_until(
                "Xwayland's authority file",
                lambda: glob.glob(os.path.join(self.runtime, ".mutter-Xwaylandauth.*")), 10)
            self.env.update(DISPLAY=display, XAUTHORITY=auth[0])
        desktop.wait_until("mutter's remote desktop on the bus",
                           lambda: self.name_has_owner(REMOTE_DESKTOP)
                           and self.name_has_owner(SCREEN_CAST), 10)
        if self.shell:
            # GNOME Shell opens the session in its overview; the suites start on the desktop
            # (the one that starts in the overview shows it again).
            print(f"GNOME Shell {self._shell_property('ShellVersion')}; the overview "
                  f"{'shows' if self.overview_shown() else 'does not show'} after its start")
            self.show_overview(False)

    def _shell_property(self, name, value=None):
        bus = self.bus_connection()
        try:
            if value is None:
                return bus.call_sync(SHELL, "/org/gnome/Shell", "org.freedesktop.DBus.Properties",
                                     "Get", GLib.Variant("(ss)", (SHELL, name)), None,
                                     Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
            bus.call_sync(SHELL, "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Set",
                          GLib.Variant("(ssv)", (SHELL, name, value)), None,
                          Gio.DBusCallFlags.NONE, 5000, None)
            return None
        except GLib.Error as error:
            raise Failure(f"GNOME Shell's {name} failed: {error.message}") from None
        finally:
            bus.close_sync(None)

    def overview_shown(self):
        """Whether GNOME Shell's overview shows (or is on its way in)."""
        return self._shell_property("OverviewActive")

    def show_overview(self, shown):
        """Shows or leaves GNOME Shell's overview, as the Super key does, and waits until it
        has."""
        self._shell_property("OverviewActive", GLib.Variant("b", shown))
        desktop.wait_until(f"GNOME Shell's overview to {'show' if shown else 'go'}",
                           lambda: self.overview_shown() == shown, 5)

    def _start_compositor(self, name, argv, env, again=False):
        """Starts the compositor and waits until it is ready; its X display (None without
        Xwayland) and its Wayland display, or (None, None) where GNOME Shell hung as it started
        (see _hung_fork)."""
        log_path = os.path.join(self.work, f"{name}.log")
        with open(log_path, "w") as log:
            self.mutter = self.processes.start(argv, env=env, stdout=log,
                                               stderr=subprocess.STDOUT)
        forks = {}
        hung = None

        def announced():
            nonlocal hung
            if self.mutter.poll() is not None:
                raise Failure(f"{name} ended at start (exit code {self.mutter.returncode}): "
                              + open(log_path).read())
            with open(log_path) as log:
                text = log.read()
            x11 = re.search(r"Using public X11 display (:\d+)", text)
            wayland = re.search(r"Using Wayland display name '([^']+)'", text)
            # The shell is ready once its start-up (and the animation into the overview that
            # comes with it) is complete.
            started = not self.shell or "GNOME Shell started at" in text
            if wayland and started and (x11 or not self.xwayland):
                return x11.group(1) if x11 else None, wayland.group(1)
            hung = self._hung_fork(forks)
            return (None, None) if hung and not again else None

        try:
            display, wayland = desktop.wait_until(f"{name} to start", announced, 30)
        except Failure as failure:
            with open(log_path) as log:
                raise Failure(f"{failure}{f' ({hung})' if hung else ''}; its log ends: "
                              f"{''.join(log.readlines()[-20:])}") from None
        if wayland is None:
            print(f"GNOME Shell hung as it started: {hung}; started again")
            self.processes.stop(self.mutter)
            os.replace(log_path, os.path.join(self.work, f"{name}-hung.log"))
        return display, wayland

    # How long a child of GNOME Shell's may stay the shell's own fork before it counts as hung:
    # a fork runs the program it is for at once.
    FORK_HUNG_AFTER = 3.0

    def _hung_fork(self, forks):
        """What hangs GNOME Shell 43 in a start of some fifty to a hundred on a busy machine, if
        it does. Where no systemd user manager starts ibus-daemon (a Debian 12 desktop session
        has one that does), the shell starts it itself, running JavaScript in the forked child
        before the exec, and the child can lock up on a lock that another thread of the shell
        held as it forked, leaving the shell waiting for it for ever (GNOME Shell 48 forks
        without JavaScript). forks: when each of the shell's forks was first seen, kept between
        calls."""
        shell = self.mutter.pid
        try:
            exe = os.readlink(f"/proc/{shell}/exe")
            children = []
            for task in os.listdir(f"/proc/{shell}/task"):
                with open(f"/proc/{shell}/task/{task}/children") as f:
                    children += f.read().split()
        except OSError:
            return None
        now = time.monotonic()
        for child in children:
            try:
                if os.readlink(f"/proc/{child}/exe") != exe:
                    continue
                with open(f"/proc/{child}/wchan") as f:
                    waits = f.read()
            except OSError:
                continue
            if now - forks.setdefault(child, now) > self.FORK_HUNG_AFTER:
                return (f"its fork {child} has not run the program it was for in "
                        f"{self.FORK_HUNG_AFTER:g} s, waiting in {waits or 'user space'}")
        return None

    def _display_config(self, method, args=None):
        bus = self.bus_connection()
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

    def offered_scales(self):
        """The scales mutter offers for the primary monitor's mode (mutter rounds them so that
        the logical size is whole pixels; which it offers differs from release to release)."""
        _, monitors, _, _ = self._display_config("GetCurrentState")
        mode = next(m for m in monitors[0][1] if m[6].get("is-current"))
        return list(mode[5])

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
        self.scale = self.player_scale = offered[0]
        width, height = self.monitor_pixels
        logical = self.layout() == "logical"
        # In the logical layout Xwayland's screen is the monitor's logical size; with
        # xwayland-native-scaling, that times the scale rounded up (a 1920x1200 monitor at 125 %
        # is a 3072x1920 X screen), in which X clients draw in device pixels or more. mutter 51
        # always scales so, and mutter 50 does it without the feature too: where the feature
        # was not asked for, either size will do (the boxes' scale is checked against the
        # size Xwayland has).
        wants = [(width, height)]
        if logical:
            size = (round(width / self.scale), round(height / self.scale))
            native = tuple(side * math.ceil(self.scale - 1e-9) for side in size)
            wants = [native] if self.native or self.always_native else [size, native]
        seen = []
        try:
            desktop.wait_until(
                "Xwayland's primary monitor to be " + " or ".join(f"{w}x{h}" for w, h in wants),
                lambda: seen.append(self.x_primary()) or seen[-1] in wants, 5)
        except Failure as failure:
            raise Failure(f"{failure}; it is {seen[-1] if seen else 'not known'}") from None
        shown = seen[-1]
        print(f"the monitor: {width}x{height} device pixels at scale {self.scale:g} "
              f"({self.layout()} layout); in Xwayland {shown[0]}x{shown[1]}")

    def logical_width(self):
        """The primary monitor's width in logical pixels: the user's device pixels over the
        scale."""
        return self.user_size[0] / self.scale

    def make_primary(self, index):
        """Makes the index-th monitor (of monitors) the primary one, every monitor kept where it
        is, as Settings' Displays panel does (for the session only); waits until mutter and
        Xwayland say so. The user's sessions created from then on record it."""
        serial, monitors, logical, _ = self._display_config("GetCurrentState")
        connector = monitors[index][0][0]
        current = {m[0][0]: next(mode[0] for mode in m[1] if mode[6].get("is-current"))
                   for m in monitors}
        config = [(x, y, scale, transform, shown[0][0] == connector,
                   [(c[0], current[c[0]], {}) for c in shown])
                  for x, y, scale, transform, _, shown, _ in logical]
        self._display_config("ApplyMonitorsConfig", GLib.Variant(
            "(uua(iiduba(ssa{sv}))a{sv})", (serial, 1, config, {})))
        desktop.wait_until(f"mutter to make {connector} primary", lambda: any(
            primary and shown[0][0] == connector
            for _, _, _, _, primary, shown, _ in self._display_config("GetCurrentState")[2]), 5)
        self.monitor_pixels = self.user_size = self.monitors[index]
        desktop.wait_until(f"Xwayland's primary monitor to be {connector}'s",
                           lambda: self.x_primary() == tuple(self.monitors[index]), 5)

    def turn_off(self, index):
        """Turns the index-th monitor (of monitors) off, as Settings' Displays panel does (for
        the session only), the first of the others made the primary one; waits until mutter and
        Xwayland say so. The user's sessions created from then on record that one."""
        serial, monitors, logical, _ = self._display_config("GetCurrentState")
        connector = monitors[index][0][0]
        current = {m[0][0]: next(mode[0] for mode in m[1] if mode[6].get("is-current"))
                   for m in monitors}
        kept = [(x, y, scale, transform, [(c[0], current[c[0]], {}) for c in shown])
                for x, y, scale, transform, _, shown, _ in logical if shown[0][0] != connector]
        # mutter wants the layout's top-left corner at the origin.
        left = min(x for x, *_ in kept)
        top = min(y for _, y, *_ in kept)
        config = [(x - left, y - top, scale, transform, i == 0, shown)
                  for i, (x, y, scale, transform, shown) in enumerate(kept)]
        self._display_config("ApplyMonitorsConfig", GLib.Variant(
            "(uua(iiduba(ssa{sv}))a{sv})", (serial, 1, config, {})))
        desktop.wait_until(f"mutter to turn {connector} off", lambda: all(
            shown[0][0] != connector
            for _, _, _, _, _, shown, _ in self._display_config("GetCurrentState")[2]), 5)
        others = [size for i, size in enumerate(self.monitors) if i != index]
        self.monitor_pixels = self.user_size = others[0]
        desktop.wait_until(f"Xwayland's primary monitor to be another than {connector}'s",
                           lambda: self.x_primary() == tuple(others[0]), 5)

    def name_has_owner(self, name):
        done = subprocess.run(
            ["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
             "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", name],
            env=self.env, capture_output=True, text=True, timeout=desktop.TOOL_TIMEOUT)
        return done.returncode == 0 and "true" in done.stdout

    def remote_desktop_sessions(self):
        """The remote-desktop sessions mutter holds (their object names), the user's among
        them."""
        done = subprocess.run(
            ["gdbus", "introspect", "--session", "--dest", REMOTE_DESKTOP, "--object-path",
             "/org/gnome/Mutter/RemoteDesktop/Session", "--only-properties"],
            env=self.env, capture_output=True, text=True, timeout=desktop.TOOL_TIMEOUT)
        return sorted(re.findall(r"^\s*node ([^/\s]+)", done.stdout, re.MULTILINE))

    def new_user(self, hand=True):
        """The person at the desk (RemoteUser), or with hand=False another program driving a
        remote-desktop session of its own, which jumps where a hand glides (RemoteUser.glide)."""
        return RemoteUser(self, hand)

    def other_screen_cast(self):
        """Another program's screen cast of the primary monitor, watched as a recorder watches
        it; it streams once this returns."""
        return ScreenCastViewer(self)

    def on_call(self, interface, member):
        """A CallWatch of the next call of interface's member on the session bus."""
        return CallWatch(self, interface, member)


class CallWatch:
    """A monitor connection of the session's bus (as dbus-monitor is) that wakes a waiting test
    the moment a call passes: a reaction within a millisecond or so of the caller's sending it,
    which no poll of a log reaches. GDBus reads it on its own thread, which must not block, so
    the test acts on its own once woken."""

    def __init__(self, session, interface, member):
        self.seen = threading.Event()

        def on_message(connection, message, incoming):
            if not incoming or message.get_message_type() != Gio.DBusMessageType.METHOD_CALL:
                return message  # the answer to BecomeMonitor among them
            if message.get_interface() == interface and message.get_member() == member:
                self.seen.set()
            return None  # a copy to look at, not a call to answer: a monitor sends nothing

        self.bus = session.bus_connection()
        self.bus.add_filter(on_message)
        rule = f"type='method_call',interface='{interface}',member='{member}'"
        self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus.Monitoring", "BecomeMonitor",
                           GLib.Variant("(asu)", ([rule], 0)), None, Gio.DBusCallFlags.NONE,
                           5000, None)

    def wait(self, what, timeout):
        """Returns once the call has passed, and stops watching; fails if it did not within
        timeout."""
        try:
            if not self.seen.wait(timeout):
                raise Failure(f"no {what} within {timeout:g} s")
        finally:
            self.bus.close_sync(None)


# How long the scripted user and the other programs wait for an answer of the shell's: painting
# without a GPU on a busy machine, GNOME Shell can stand still for seconds (2.4 to 4.7 s as the
# farewell opened over the full-screen player, on two cores), and a person would wait.
PATIENCE_MS = 30000


class ScreenCastViewer:
    """Another program casting the primary monitor through mutter's ScreenCast API on a
    connection of its own (a screen recorder, a video call sharing the screen), its stream
    watched by GStreamer's PipeWire source (cast_viewer.py), for as long as the object lasts."""

    def __init__(self, session, timeout=10):
        self.bus = session.bus_connection()
        self.log_path = os.path.join(session.work, "cast-viewer.log")
        nodes = []

        def added(_connection, _sender, _path, _interface, _signal, parameters):
            nodes.append(parameters.unpack()[0])

        try:
            cast = self._call("/org/gnome/Mutter/ScreenCast", SCREEN_CAST, "CreateSession",
                              GLib.Variant("(a{sv})", ({},)))[0]
            stream = self._call(cast, f"{SCREEN_CAST}.Session", "RecordMonitor",
                                GLib.Variant("(sa{sv})", ("", {"cursor-mode":
                                                              GLib.Variant("u", 1)})))[0]
            self.bus.signal_subscribe(SCREEN_CAST, f"{SCREEN_CAST}.Stream",
                                      "PipeWireStreamAdded", stream, None,
                                      Gio.DBusSignalFlags.NONE, added)
            self._call(cast, f"{SCREEN_CAST}.Session", "Start")
            context = GLib.MainContext.default()

            def announced():
                while context.iteration(False):  # the signal comes through GLib's main context
                    pass
                return nodes

            desktop.wait_until("the other screen cast's stream", announced, timeout)
        except BaseException:
            self.bus.close_sync(None)
            raise
        with open(self.log_path, "w") as log:
            self.process = session.processes.start(
                [sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                              "cast_viewer.py"), str(nodes[0])],
                env=session.env, stdout=log, stderr=subprocess.STDOUT)
        desktop.wait_until("the other screen cast to stream", self._streaming, timeout)
        self.processes = session.processes

    def _call(self, path, interface, method, args=None):
        try:
            return self.bus.call_sync(SCREEN_CAST, path, interface, method, args, None,
                                      Gio.DBusCallFlags.NONE, PATIENCE_MS, None).unpack()
        except GLib.Error as error:
            raise Failure(f"the other screen cast's {method} failed: {error.message}") from None

    def _lines(self):
        with open(self.log_path) as log:
            return [line.split() for line in log if line.endswith("\n")]

    def _streaming(self):
        if self.process.poll() is not None:
            raise Failure("the other screen cast's viewer ended: " + open(self.log_path).read())
        return any(fields[1:] == ["streaming"] for fields in self._lines())

    def frames(self):
        """How many frames the viewer had received at its last count, a second ago at most."""
        counts = [int(f[2]) for f in self._lines() if len(f) == 3 and f[1] == "frames"]
        return counts[-1] if counts else 0

    def close(self):
        self.processes.stop(self.process)
        self.bus.close_sync(None)


class RemoteUser:
    """The person at the desktop, moving and clicking through a remote-desktop session of its
    own, recording the primary monitor so that its positions are that monitor's pixels."""

    def __init__(self, session, hand=True):
        self.bus = session.bus_connection()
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
        # The user's keyboard is there from the start, as a real one is: mutter gives a session a
        # keyboard of its own with its first key, and where there is no other keyboard the
        # windows take it too late for that key, which is lost. A Shift does nothing. (Its
        # pointer is not made so: a scenario may need the seat without one.)
        self.press_key(LEFT_SHIFT)
        # Whether a first glide is still to take the pointer out of the seat's corner by hand.
        self.first_glide = hand

    def _call(self, name, path, interface, method, args=None):
        try:
            return self.bus.call_sync(name, path, interface, method, args, None,
                                      Gio.DBusCallFlags.NONE, PATIENCE_MS, None).unpack()
        except GLib.Error as error:
            raise Failure(f"the user's {method} failed: {error.message}") from None

    def _notify(self, method, args=None):
        return self._call(REMOTE_DESKTOP, self.session, f"{REMOTE_DESKTOP}.Session", method, args)

    def move(self, x, y):
        self._notify("NotifyPointerMotionAbsolute", GLib.Variant("(sdd)", (self.stream, x, y)))

    # How far the first glide of a session moves the pointer on each axis before it goes on.
    FIRST_STEP = 8

    def glide(self, x, y):
        """Moves onto (x, y) as a hand does, in a few small steps from nearby. mutter 48 gives
        an X window the pointer on a motion over it, not on a jump onto it.

        A person's first glide first moves the pointer a few pixels down, then a few right, from
        wherever it is (another program's, hand=False, does not). Where no pointer has moved
        since the compositor started (the bed's seat has no mouse) it is at the desktop's
        origin, the corner of GNOME Shell's hot corner, on both of its barriers. mutter 50 and
        51 clamp a slanted motion that starts on such a barrier to it and report the motion's
        whole length as a push against it, and the shell opens the overview for a push of 100
        pixels: one slanted jump from the corner to a box opens the overview over the box (GNOME
        Shell 50 and 51, measured: the pointer never reached the notice; never so on 43 and 48).
        A motion along one axis is not held, and a mouse moves a few pixels a motion."""
        if self.first_glide:
            self.first_glide = False
            for step in ((0, self.FIRST_STEP), (self.FIRST_STEP, 0)):
                self.move_by(*step)
                time.sleep(0.01)
        for offset in (6, 3, 1, 0):
            self.move(x - offset, y - offset)
            time.sleep(0.01)

    def press_key(self, code):
        """Presses and releases a key (an evdev code, e.g. 42 for the left Shift)."""
        for pressed in (True, False):
            self._notify("NotifyKeyboardKeycode", GLib.Variant("(ub)", (code, pressed)))

    def move_by(self, dx, dy):
        """A relative move, as a mouse makes: it may leave the recorded monitor."""
        self._notify("NotifyPointerMotionRelative", GLib.Variant("(dd)", (dx, dy)))

    def click(self, x, y):
        """Moves to (x, y), then presses and releases; returns when the release was about to be
        sent: nothing it does can come earlier, while the call's return may reach a test that a
        busy machine holds up well after the box has closed on it."""
        self.glide(x, y)
        time.sleep(0.05)
        self._notify("NotifyPointerButton", GLib.Variant("(ib)", (BTN_LEFT, True)))
        released = time.monotonic()
        self._notify("NotifyPointerButton", GLib.Variant("(ib)", (BTN_LEFT, False)))
        return released

    def last_input(self):
        """When mutter last saw input of any kind from anyone (its idle monitor's idle time
        restarting), in CLOCK_MONOTONIC seconds, to within a millisecond or so."""
        asked = time.monotonic()
        idle = self._call("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                          "org.gnome.Mutter.IdleMonitor", "GetIdletime")[0]
        answered = time.monotonic()
        return (asked + answered) / 2 - idle / 1000

    def close(self):
        self.bus.close_sync(None)
