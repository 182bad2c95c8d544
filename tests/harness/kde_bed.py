"""A headless KDE Plasma (KWin) Wayland session of the test's own, and a scripted user on it.

KdeSession starts, in a private XDG_RUNTIME_DIR (mode 0700) and HOME: a session bus, PipeWire,
WirePlumber once PipeWire's socket exists (it ends otherwise), then

    kwin_wayland --virtual --width W --height H --xwayland --no-lockscreen
                 --no-global-shortcuts --no-kactivities

which takes wayland-0 in the runtime folder and serves an Xwayland for X clients such as the
program's boxes. Everything stops with the test's Processes.

What the bed takes care of, as measured on KWin 5.27 (Debian 12) and 6.3 (Debian 13):
- Debian 12's kwin_wayland carries the file capability cap_sys_resource=ep, which a kernel
  without it in its bounding set refuses to execute: a plain copy (cp drops the attribute) is
  run instead. Debian 13's cap_sys_nice=ep is allowed; the copy stays the fallback.
- Neither KDE_FULL_SESSION nor KDE_SESSION_VERSION is set: Plasma 6's KWin crashes with both.
- KWin grants its restricted interfaces only to programs that a desktop entry of the XDG
  applications menu names, and Plasma 6 finds none without an applications menu: the bed
  writes a minimal one, and the grants (grants=) before KWin starts, when they count at once.
- KWin 5.27 starts Xwayland at once, 6.3 when its first X client comes; both listen on the X
  socket from the start, so the display is taken from the socket KWin holds.
- KWin 5.27's Xwayland sometimes never answers an X client (measured: 3 bed starts in 17 on a
  loaded machine; it spins a processor, its sockets its own and KWin's): every client's
  XOpenDisplay hangs, xdotool's as the program's. The bed checks that an X client gets an
  answer and starts KWin again when none comes (the program itself gives up on such a display
  after 10 s, and the x11 suite tests that).
- kscreen-doctor (set_scale) is started by the bus and needs the session's displays in its
  activation environment, as startplasma puts them there.

The person at the desktop is a fake-input client of its own (kde_user.cpp, with a grant of its
own, a scripted_user.ScriptedUser), moving and clicking in the primary output's logical pixels. The bed's clients
get XDG_CURRENT_DESKTOP=KDE and XDG_SESSION_TYPE=wayland, as in a Plasma session.

Needs Debian's python3-gi (Gio) for the D-Bus calls.
"""

import os
import re
import shutil
import subprocess

import desktop
from desktop import Failure, expect
from session_bed import SessionBed
from scripted_user import ScriptedUser
from wayland_session import XwaylandSide

from gi.repository import Gio, GLib

KWIN = "org.kde.KWin"
# KService reads the menu as plain XML: it needs no document type declaration.
MINIMAL_MENU = """<Menu>
  <Name>Applications</Name>
  <DefaultAppDirs/>
  <DefaultDirectoryDirs/>
  <Include><All/></Include>
</Menu>
"""


def grant_entry(executable):
    """A desktop entry that names executable for KWin's fake input."""
    return ("[Desktop Entry]\nType=Application\nName=" + os.path.basename(executable) + "\n"
            f"Exec={os.path.realpath(executable)}\nNoDisplay=true\n"
            "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n")


class KdeSession(SessionBed, XwaylandSide):
    daemons = ("kwin", "pipewire", "wireplumber")  # whose logs tell of a failure

    """The test bed. .env is the environment of a client of this session (WAYLAND_DISPLAY,
    DISPLAY of its Xwayland, the session bus, XDG_RUNTIME_DIR, HOME, XDG_CURRENT_DESKTOP).
    user is the scripted user's executable (kde_user); grants are the executables KWin lets
    use fake input, the user's always among them. xwayland=False starts KWin without
    --xwayland: a session without Xwayland, and without DISPLAY."""

    def __init__(self, processes, work, user, grants=(), size=(1920, 1080), xwayland=True):
        self.xwayland = xwayland
        self._prepare(processes, work)
        self.user_program = user
        self.width, self.height = size
        env = self.env
        for key in ("KDE_FULL_SESSION", "KDE_SESSION_VERSION"):
            env.pop(key, None)
        self.applications = os.path.join(env["XDG_DATA_HOME"], "applications")
        os.makedirs(self.applications, exist_ok=True)
        menus = os.path.join(env["XDG_CONFIG_HOME"], "menus")
        os.makedirs(menus)
        with open(os.path.join(menus, "applications.menu"), "w") as f:
            f.write(MINIMAL_MENU)
        for executable in (user, *grants):
            self.grant(executable)
        self._start_bus()
        self.start_pipewire()
        self._start_kwin_answering()
        self.user_size = self._logical_size()
        self.scale = self.player_scale = 1.0

    def grant(self, executable):
        """Writes the desktop entry that lets executable use KWin's fake input."""
        path = os.path.join(self.applications, os.path.basename(executable) + "-grant.desktop")
        with open(path + ".part", "w") as f:
            f.write(grant_entry(executable))
        os.rename(path + ".part", path)

    def _start_kwin_answering(self, attempts=3):
        for attempt in range(1, attempts + 1):
            self._start_kwin()
            if not self.xwayland:
                return
            try:
                self.tool("xdotool", "getmouselocation", timeout=5)
                return
            except Failure:
                print(f"KWin's Xwayland on {self.display} did not answer (start {attempt} of "
                      f"{attempts}); KWin is started again")
                self.processes.stop(self.kwin)
        raise Failure(f"KWin's Xwayland did not answer an X client in {attempts} starts")

    def _start_kwin(self):
        self._make_x11_sockets_folder()
        binary = shutil.which("kwin_wayland")
        expect(binary is not None, "no kwin_wayland on the PATH (Debian's kwin-wayland)")
        argv = ["--virtual", "--width", str(self.width), "--height", str(self.height),
                *(["--xwayland"] if self.xwayland else []), "--no-lockscreen",
                "--no-global-shortcuts", "--no-kactivities"]
        log = self._log("kwin")
        try:
            self.kwin = self.processes.start([binary, *argv], env=self.env, stdout=log,
                                             stderr=subprocess.STDOUT)
        except PermissionError:
            copy = os.path.join(self.work, "kwin_wayland")
            shutil.copy(binary, copy)  # the mode, not the security.capability attribute
            self.kwin = self.processes.start([copy, *argv], env=self.env, stdout=log,
                                             stderr=subprocess.STDOUT)
        wayland = os.path.join(self.runtime, "wayland-0")

        def alive():
            if self.kwin.poll() is not None:
                raise Failure(f"kwin_wayland ended at start (exit code {self.kwin.returncode}): "
                              + self.logs())
            return True

        desktop.wait_until("KWin's Wayland socket", lambda: alive() and os.path.exists(wayland),
                           20)
        self.display = None
        if self.xwayland:
            self.display = desktop.wait_until("KWin's X socket",
                                              lambda: alive() and self._x_display(), 20)
            # KWin holds the X socket from the start, before its Xwayland has finished
            # starting; a client that connects meanwhile waits, and KWin 5.27 can lock up with
            # an Xwayland still starting while the program talks to it over the bus and Wayland
            # (Xwayland then spins in its first roundtrip, measured here about once in ten
            # starts). On a desktop Xwayland answers long before the user starts anything: so
            # here too.
            desktop.wait_until("KWin's Xwayland to answer an X client",
                               lambda: alive() and self._x_answers(), 30, 0.1)
            self.env["DISPLAY"] = self.display
        desktop.wait_until("KWin's scripting on the bus",
                           lambda: alive() and self._answers(KWIN, "/Scripting"), 20)
        self.env.update(WAYLAND_DISPLAY="wayland-0", XDG_SESSION_TYPE="wayland",
                        XDG_CURRENT_DESKTOP="KDE")
        self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                  "UpdateActivationEnvironment", GLib.Variant("(a{ss})", ({
                      k: self.env[k] for k in ("WAYLAND_DISPLAY", "DISPLAY", "XDG_SESSION_TYPE",
                                               "XDG_CURRENT_DESKTOP") if k in self.env},)))

    def _x_display(self):
        return self.x_display_of(self.kwin.pid)

    def _x_answers(self):
        try:
            return subprocess.run(["xdpyinfo", "-display", self.display], env=self.env,
                                  stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=5).returncode == 0
        except subprocess.TimeoutExpired:
            return False

    def call(self, name, path, interface, method, args=None):
        """A D-Bus call on the session bus, on a connection of its own; the answer unpacked."""
        bus = self.bus_connection()
        try:
            return bus.call_sync(name, path, interface, method, args, None,
                                 Gio.DBusCallFlags.NONE, 5000, None).unpack()
        except GLib.Error as error:
            raise Failure(f"{interface}.{method} failed: {error.message}") from None
        finally:
            bus.close_sync(None)

    def _answers(self, name, path):
        try:
            self.call(name, path, "org.freedesktop.DBus.Introspectable", "Introspect")
            return True
        except Failure:
            return False

    def script_loaded(self, plugin):
        return self.call(KWIN, "/Scripting", "org.kde.kwin.Scripting", "isScriptLoaded",
                         GLib.Variant("(s)", (plugin,)))[0]

    def scripts(self):
        """The D-Bus objects of the scripts KWin holds: /Scripting/Script<n> on Plasma 6, /<n> on
        Plasma 5."""
        found = []
        for path, pattern in (("/Scripting", r"Script\d+"), ("/", r"\d+")):
            xml = self.call(KWIN, path, "org.freedesktop.DBus.Introspectable", "Introspect")[0]
            names = re.findall(r'<node name="([^"]+)"', xml)
            found += [f"{path.rstrip('/')}/{name}" for name in names
                      if re.fullmatch(pattern, name)]
        return sorted(found)

    def unload_script(self, plugin):
        """Unloads a KWin script by its plugin name, as another program or the user's scripts
        settings could."""
        return self.call(KWIN, "/Scripting", "org.kde.kwin.Scripting", "unloadScript",
                         GLib.Variant("(s)", (plugin,)))[0]

    def _logical_size(self):
        user = self.new_user()
        try:
            return user.size
        finally:
            user.close()

    def set_scale(self, scale):
        """Sets the output's scale, as System Settings' Display page does (kscreen-doctor),
        and waits until KWin's logical size is the device size divided by it."""
        out = self.tool("kscreen-doctor", "-o")
        names = re.findall(r"Output: \S+ (\S+)", re.sub(r"\x1b\[[0-9;]*m", "", out))
        expect(names, f"kscreen-doctor names no output: {out}")
        self.tool("kscreen-doctor", f"output.{names[0]}.scale.{scale:g}")
        want = (round(self.width / scale), round(self.height / scale))
        self.user_size = desktop.wait_until(f"KWin's logical size to be {want[0]}x{want[1]}",
                                            lambda: self._logical_size() == want and want, 10)
        self.scale = scale

        # KWin hands X clients the new scale too, and Xwayland may keep its clients waiting
        # meanwhile (an xrandr call hung for 10 s once in five here): asked again until it
        # answers, as the program started next must be.
        def x_answers():
            try:
                return self.x_primary()
            except Failure as failure:
                print(f"Xwayland after the scale change: {failure}")
                return None

        x_size = desktop.wait_until("Xwayland to answer after the scale change", x_answers, 35,
                                    0.2)
        print(f"the output: {self.width}x{self.height} device pixels at scale {scale:g}; "
              f"{want[0]}x{want[1]} logical; in Xwayland {x_size}")

    def logical_width(self):
        """The primary output's width in logical pixels, the ones the user moves in."""
        return self.user_size[0]

    def new_user(self):
        """The person at the desk for a run: a fake-input client of its own (kde_user.cpp), on
        the primary output, in its logical pixels; .size is that output's logical size as KWin
        told it."""
        return ScriptedUser.start([self.user_program], self.env)
