"""A headless wlroots session (sway or labwc) of the test's own, and a scripted user on it.

WlrSession starts, in a private XDG_RUNTIME_DIR (mode 0700) and HOME: a session bus, then

    sway -c CONFIG        or        labwc -C CONFIG_DIR

with WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 and
WLR_HEADLESS_OUTPUTS=N: N virtual outputs (HEADLESS-1, HEADLESS-2, ...), no input device at all, and an Xwayland that starts when the first X client (the program's boxes) comes.
The outputs' modes (1920x1080), scales and places are set as a user's display settings do,
over the wlr-output-management protocol (wlr-randr). Everything stops with the test's Processes.

What the bed takes care of, as measured on sway 1.12 and labwc 0.20 (wlroots 0.20, Debian
forky and unstable):
- sway refuses to run as root, which a CI machine is: the compositor runs as the unprivileged
  user nobody (setpriv), in a runtime folder of its own; the clients (the program, the player,
  the user, the X tools) stay root, which may use the compositor's Wayland socket, and which
  the bed lets into Xwayland (xhost +si:localuser:root), since Xwayland lets in only the user
  it runs as. On a desktop the compositor and the program are one user's: this is the bed's
  stand-in for that. A lasting X client (xprop -spy) keeps that Xwayland: wlroots ends one
  that has had no client for 10 s, and the next would not have the grant.
- Neither compositor has a pointer device headless: the user makes its virtual pointers first,
  and the session starts with the pointer placed on HEADLESS-1, as a user's mouse would be.
- wlroots makes the X sockets itself and hands them to Xwayland: the display is taken from the
  socket the compositor holds.

The person at the desktop is a virtual pointer client of its own (wlr_user.cpp, a
scripted_user.ScriptedUser) with a pointer bound to each output, moving and clicking in an
output's device pixels, and seeing where the compositor says the pointer is, as the program
does. The bed's clients get
XDG_SESSION_TYPE=wayland and the compositor's XDG_CURRENT_DESKTOP.

The bed's video output (.video, HEADLESS-1 unless a scenario says otherwise) is the one the
user watches the video on: the one the program must work on. Its size is .user_size, its X
monitor (Xwayland names its monitors after the outputs) the one the boxes must open on.
"""

import glob
import json
import math
import os
import pwd
import re
import shutil
import subprocess

import desktop
from desktop import Failure, expect
from session_bed import SessionBed
from scripted_user import ScriptedUser
from wayland_session import XwaylandSide

MAIN_OUTPUT = "HEADLESS-1"
DESKTOP_NAMES = {"sway": "sway", "labwc": "labwc:wlroots"}
SWAY_CONFIG = "xwayland enable\n"
# As a sway user turns Xwayland off.
SWAY_CONFIG_WITHOUT_XWAYLAND = "xwayland disable\n"
COMPOSITOR_USER = "nobody"


def compositor_version(name):
    """sway's or labwc's version as a tuple, or None where it is not installed."""
    binary = shutil.which(name)
    if binary is None:
        return None
    done = subprocess.run([binary, "--version"], capture_output=True, text=True, timeout=10,
                          stdin=subprocess.DEVNULL)
    found = re.search(r"(\d+)\.(\d+)(?:\.(\d+))?", done.stdout + done.stderr)
    return tuple(int(part or 0) for part in found.groups()) if found else None


class WlrSession(SessionBed, XwaylandSide):
    daemons = ("compositor", "dbus", "pipewire", "wireplumber")  # whose logs tell of a failure

    """The test bed. .env is the environment of a client of this session (WAYLAND_DISPLAY,
    DISPLAY of its Xwayland, the session bus, XDG_RUNTIME_DIR, HOME, XDG_CURRENT_DESKTOP).
    user is the scripted user's executable (wlr_user); outputs how many virtual outputs the
    compositor makes, HEADLESS-1 at the origin and the others to its right.

    xwayland=False: a session without Xwayland. sway is configured so ("xwayland disable"),
    and sets no DISPLAY. labwc has no such setting: without the xwayland package it runs none,
    and the bed cannot take the package away, so wlroots is told to start an Xwayland that is
    not there (WLR_XWAYLAND). It then sets DISPLAY, and the first X client's connection is
    closed when that start fails: the display cannot be opened."""

    def __init__(self, processes, work, user, compositor="sway", outputs=1, xwayland=True):
        self.xwayland = xwayland
        self.video = MAIN_OUTPUT
        self.places = {}  # each output's place in the logical layout, as the bed set it
        account = pwd.getpwnam(COMPOSITOR_USER)
        # The compositor's user must reach its runtime folder through the test's own.
        os.chmod(work, 0o711)
        self._prepare(processes, work, runtime_owner=account)
        self.user_program, self.compositor_name = user, compositor
        compositor_home = os.path.join(self.work, "compositor-home")
        os.makedirs(compositor_home, mode=0o700)
        os.chown(compositor_home, account.pw_uid, account.pw_gid)
        self._start_bus()
        self.start_pipewire()  # the session's sound, which plays the program's cues
        self._start_compositor(account, compositor_home, outputs)
        self.scale = self.player_scale = 1.0
        self.user = None
        if user is None:  # a bed for a refusal: nobody moves
            return
        self.user = ScriptedUser.start([self.user_program], self.env, processes,
                                       video=lambda: self.video)
        self.outputs = self.user.outputs
        expect(MAIN_OUTPUT in self.outputs, f"the compositor made no {MAIN_OUTPUT}: "
               f"{self.outputs}")
        self._place_outputs()
        # Where a user's pointer is when they start a program: on their main screen.
        self.user.move(10, 10)

    def _start_compositor(self, account, home, outputs):
        binary = shutil.which(self.compositor_name)
        expect(binary is not None, f"no {self.compositor_name} on the PATH")
        if self.compositor_name == "sway":
            config = os.path.join(home, "config")
            with open(config, "w") as f:
                f.write(SWAY_CONFIG if self.xwayland else SWAY_CONFIG_WITHOUT_XWAYLAND)
            argv = [binary, "-c", config]
        else:
            config = os.path.join(home, "labwc")
            os.makedirs(config)
            argv = [binary, "-C", config]
        for path in (config,):
            os.chown(path, account.pw_uid, account.pw_gid)
        env = desktop.clean_environment()
        env.update(HOME=home, XDG_RUNTIME_DIR=self.runtime, WLR_BACKENDS="headless",
                   WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1",
                   WLR_HEADLESS_OUTPUTS=str(outputs), USER=COMPOSITOR_USER)
        for key in ("WAYLAND_DISPLAY", "DISPLAY", "SWAYSOCK"):
            env.pop(key, None)
        if not self.xwayland and self.compositor_name == "labwc":
            env["WLR_XWAYLAND"] = os.path.join(self.work, "no-xwayland-here")
        setpriv = ["setpriv", f"--reuid={account.pw_uid}", f"--regid={account.pw_gid}",
                   "--clear-groups", "--"]
        self.compositor = self.processes.start(setpriv + argv, env=env,
                                               stdout=self._log("compositor"),
                                               stderr=subprocess.STDOUT)

        def alive():
            if self.compositor.poll() is not None:
                raise Failure(f"{self.compositor_name} ended at start (exit code "
                              f"{self.compositor.returncode}): " + self.logs())
            return True

        def socket():
            names = [n for n in os.listdir(self.runtime) if re.fullmatch(r"wayland-\d+", n)]
            return names[0] if names else None

        wayland = desktop.wait_until(f"{self.compositor_name}'s Wayland socket",
                                     lambda: alive() and socket(), 20)
        self.env.update(WAYLAND_DISPLAY=wayland, XDG_SESSION_TYPE="wayland",
                        XDG_CURRENT_DESKTOP=DESKTOP_NAMES[self.compositor_name])
        self.display = None
        if self.xwayland or self.compositor_name == "labwc":
            self.display = desktop.wait_until(f"{self.compositor_name}'s X socket",
                                              lambda: alive() and self.x_display_of(
                                                  self.compositor.pid), 20)
            self.env["DISPLAY"] = self.display
        if not self.xwayland:
            return  # no X client may come before the program's
        # Xwayland lets in the compositor's own user alone; the bed's clients are root's.
        done = subprocess.run(setpriv + ["xhost", "+si:localuser:root"],
                              env=dict(env, DISPLAY=self.display), capture_output=True,
                              text=True, timeout=30, stdin=subprocess.DEVNULL)
        expect(done.returncode == 0, f"xhost on Xwayland failed: {done.stderr.strip()}")
        # wlroots ends an Xwayland without clients after 10 s and starts a new one, without the
        # grant, for the next: a lasting client keeps this one, as a desktop's own X clients do.
        self.x_keeper = self.processes.start(["xprop", "-root", "-spy"], env=self.env,
                                             stdout=subprocess.DEVNULL,
                                             stderr=subprocess.DEVNULL)

    def randr(self, *argv):
        """wlr-randr on the session: the display settings a user changes."""
        try:
            done = subprocess.run(["wlr-randr", *argv], env=self.env, capture_output=True,
                                  text=True, timeout=desktop.TOOL_TIMEOUT,
                                  stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            raise Failure(f"wlr-randr {' '.join(argv)} did not return in time") from None
        if done.returncode != 0:
            raise Failure(f"wlr-randr {' '.join(argv)} failed: {done.stderr.strip()}")
        return done.stdout

    def _place_outputs(self):
        """Each output 1920x1080 (the headless backend makes 1280x720 ones), side by side from
        HEADLESS-1 at the origin."""
        self.lay_out([(name, 1920, 1080, 1.0) for name in sorted(self.outputs)])

    def lay_out(self, outputs):
        """Sets each output's mode and scale, [(name, width, height, scale)], side by side in
        that order from the origin of the logical layout, as a display settings page does."""
        x = 0
        for name, width, height, scale in outputs:
            self.randr("--output", name, "--custom-mode", f"{width}x{height}", "--scale",
                       f"{scale:g}", "--pos", f"{x},0")
            self.places[name] = (x, 0)
            if name == self.video:
                self.scale = self.player_scale = scale
            x += math.ceil(width / scale)
        desktop.wait_until("the outputs' new modes",
                           lambda: all(self._refresh_all().get(name) == (width, height)
                                       for name, width, height, _ in outputs), 5, 0.1)

    def set_scale(self, scale):
        """Sets the video output's scale, as a display settings page does; the player then gets
        logical pixels of 1/scale of the device pixels the pointer moves in."""
        self.randr("--output", self.video, "--scale", f"{scale:g}")
        self.scale = self.player_scale = scale
        print(f"the output: {self.user_size[0]}x{self.user_size[1]} device pixels at scale "
              f"{scale:g}; in Xwayland {self.x_primary()}")

    def set_mode(self, width, height):
        """Changes the video output's resolution, as a display settings page does; the user then
        moves in the new device pixels."""
        self.randr("--output", self.video, "--custom-mode", f"{width}x{height}")
        desktop.wait_until(f"{self.video} to be {width}x{height}",
                           lambda: self._refresh() == (width, height), 5, 0.1)

    def unplug(self, name):
        """The output unplugged, as a monitor's cable pulled out: gone from the compositor (sway's
        headless outputs can be; labwc's cannot)."""
        sockets = [n for n in os.listdir(self.runtime) if n.startswith("sway-ipc.")]
        expect(sockets, "sway has no IPC socket")
        done = subprocess.run(["swaymsg", "-s", os.path.join(self.runtime, sockets[0]), "output",
                               name, "unplug"], env=self.env, capture_output=True, text=True,
                              timeout=desktop.TOOL_TIMEOUT, stdin=subprocess.DEVNULL)
        expect(done.returncode == 0, f"swaymsg output {name} unplug failed: {done.stdout}"
               f"{done.stderr}")
        self._output_gone(name)

    def disable(self, name):
        """The output turned off in the display settings: gone from the compositor's outputs."""
        self.randr("--output", name, "--off")
        self._output_gone(name)

    def _output_gone(self, name):
        desktop.wait_until(f"{name} to go", lambda: name not in self._refresh_all(), 5, 0.1)
        desktop.wait_until(f"Xwayland's monitor {name} to go",
                           lambda: name not in self.tool("xrandr", "--listmonitors"), 5, 0.1)

    def where(self, name=None):
        """Where the compositor says the pointer is on the output (the video output by default),
        in its device pixels, as a cursor session tells the program; None where it says
        nothing (the pointer elsewhere, or hidden)."""
        return self.user.where(name or self.video)

    def sandboxed_env(self):
        """The environment of a client that a security context limits, as a Flatpak's is: its
        WAYLAND_DISPLAY is a socket the compositor made for the sandbox."""
        path = os.path.join(self.runtime, "sandboxed-wayland")
        self.user.sandbox(path)
        return dict(self.env, WAYLAND_DISPLAY=path)

    def x_primary_area(self):
        """The video output's monitor in Xwayland's pixels, (x, y, width, height): Xwayland
        names its monitors after the outputs, and the program's boxes open there."""
        out = self.tool("xrandr", "--listmonitors")
        for name, width, height, x, y in re.findall(
                r"\s\+\*?(\S+)\s+(\d+)/-?\d+x(\d+)/-?\d+\+(-?\d+)\+(-?\d+)\s", out + " "):
            if name == self.video:
                return int(x), int(y), int(width), int(height)
        raise Failure(f"Xwayland has no monitor {self.video}: {out}")

    def logical_place(self, name=None):
        """Where the output (the video output by default) is in the logical layout."""
        return self.places.get(name or self.video, (0, 0))

    def _refresh_all(self):
        self.user.refresh()
        self.outputs = self.user.outputs
        if self.video in self.outputs:
            self.user_size = self.outputs[self.video]
        return self.outputs

    def _refresh(self):
        return self._refresh_all()[self.video]

    def pointers(self):
        """The pointer devices sway has (swaymsg get_inputs), the virtual pointers of the user and
        of the program among them; None on labwc, which tells no client its devices."""
        if self.compositor_name != "sway":
            return None
        sockets = glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))
        expect(sockets, f"sway has no IPC socket in {self.runtime}")
        try:
            done = subprocess.run(["swaymsg", "-s", sockets[0], "-r", "-t", "get_inputs"],
                                  capture_output=True, text=True, timeout=desktop.TOOL_TIMEOUT,
                                  stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            raise Failure("swaymsg get_inputs did not return in time") from None
        expect(done.returncode == 0, f"swaymsg get_inputs failed: {done.stderr.strip()}")
        return sorted(device["identifier"] for device in json.loads(done.stdout)
                      if device.get("type") == "pointer")

    def logical_width(self):
        """The video output's width in logical pixels: its device pixels over its scale."""
        return self.user_size[0] / self.scale

    def new_user(self):
        """The same person for every run: the bed's one user (a new virtual pointer would be a
        second mouse), whom the bed's Processes end."""
        return self.user
