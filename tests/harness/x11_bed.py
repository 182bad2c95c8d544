"""An X11 desktop as a user's login session has it, for the suites that run the program on X11
(the x11 and browser suites), and the program's run there.

X11Bed is the session: an X server (an Xvfb of the given size, or Xorg's dummy driver with real
RandR outputs for a layout of monitors), its session bus, runtime folder and HOME, its sound as
Debian's desktops have it (PipeWire and WirePlumber, ALSA's default device PipeWire's, an
output whose monitor is recorded: pipewire_sound.py), a listener that sees every button and key
reach the server (xinput.py), and where a scenario asks, a window manager and the user's video
full screen with the focus: the test player (tests/linux/suites/x11/test_player.cpp) or Chromium
in kiosk mode.

X11Run is the program on the bed (program_run.ProgramRun): its boxes found by their title, each
the only box on the screen but the ones shown before it, dismissed by a key press as a user
would (under a window manager, wherever the focus is) or a click on OK; its clicks as the X
server saw them.
"""

import os
import pathlib
import shutil
import subprocess
import time

import desktop
from checks import LATE
from desktop import Failure, expect
from pipewire_sound import PipeWireSound
from program_run import ProgramRun
from timeline import POINTER_PLACED, TITLE
from xinput import Listener


class X11Bed:
    """The session. .display, .env (a client's environment), .sound, .listener, .manager (the
    window manager, or None), .monitor (x, y, width, height: the monitor the program must use),
    .player and .player_window (the user's video and its window, once one is started), .server
    (the X server). sound False: PipeWire is the run's to start; dpi: Xft.dpi as a desktop's
    settings daemon says the scale; mapping: the X pointer mapping (a left-handed mouse's
    (3, 2, 1)) before the window manager starts."""

    # The logs of the session's daemons and instruments, kept and printed on a failure.
    LOGS = ("input.log", "player.log", "pipewire.log", "wireplumber.log", "pw-record.log")

    def __init__(self, processes, work, width, height, listener, layout=None, xtest=True,
                 sound=True, dpi=None, mapping=None, window_manager=None):
        self.processes, self.work = processes, work
        # The session's own HOME, for the window manager, the X server and PipeWire.
        home = os.path.join(work, "home")
        self.monitor = (0, 0, width, height)
        if layout:
            # Monitors as a desktop has them: real RandR outputs.
            self.server = desktop.Xorg(processes, work, log=subprocess.DEVNULL, home=home)
            self.set_layout(*layout)
        else:
            self.server = desktop.Xvfb(processes, width, height, log=subprocess.DEVNULL,
                                       home=home, without=() if xtest else ("XTEST",))
        self.display = self.server.display
        self.env = desktop.login_environment(self.server.env(), work, home)
        self.sound = PipeWireSound(processes, work, self.env)
        if sound:
            self.sound.start()
        if dpi:
            set_resources(self.display, f"Xft.dpi:\t{dpi}\n")
        # A lasting client first: the server would reset with its last client gone.
        self.listener = Listener(processes, listener, self.env, os.path.join(work, "input.log"))
        if mapping:
            desktop.set_pointer_mapping(self.display, mapping)
        self.manager = window_manager and desktop.start_window_manager(processes, self.env,
                                                                       window_manager)
        self.player = self.player_window = None
        self.logs = list(self.LOGS)
        self.kept = []  # logs too long to print, only kept

    def set_layout(self, outputs, primary):
        """Lays the outputs out (desktop.Xorg.set_layout) and takes the monitor the program
        must use: the primary one, or with none marked, the one at the origin."""
        self.server.set_layout(outputs, primary)
        chosen = primary if primary is not False else next(
            i for i, (_, _, x, y) in enumerate(outputs) if (x, y) == (0, 0))
        width, height, x, y = outputs[chosen]
        self.monitor = (x, y, width, height)
        print(f"layout {outputs}, primary {primary}: the program's monitor {self.monitor}")

    def start_test_player(self, program):
        """The test player full screen (its log: what its window receives, after the pointer
        mapping), with the focus, as the user's video has it when the program starts."""
        try:
            self.player = Listener(self.processes, [program, "--fullscreen"], self.env,
                                   os.path.join(self.work, "player.log"), "the test player")
        except Failure as failure:
            raise Failure(f"{failure} ({self.manager.state()})") from None
        self.player_window = desktop.wait_for_window(self.display, "Test player", 30)
        # A window manager need not give the focus to a window that maps without a user's
        # action, so it is asked to.
        desktop.xdotool(self.display, "windowactivate", "--sync", str(self.player_window))
        desktop.wait_until("the full-screen player to have the focus",
                           lambda: desktop.focused_window(self.display) == self.player_window, 5)

    def start_chromium(self, page, window_name):
        """Debian's Chromium in kiosk mode on page (a file); returns its window, named as
        window_name (a pattern) says, once it is full screen and active. Its log is
        chromium.log."""
        chromium = shutil.which("chromium")
        expect(chromium is not None, "no chromium on the PATH (Debian's package chromium)")
        argv = [chromium, "--kiosk", "--no-first-run",
                "--user-data-dir=" + os.path.join(self.work, "chromium-profile"),
                # Quiet on a machine without a network: no connections of its own.
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-quic", "--disable-default-apps",
                "--disable-extensions", "--no-default-browser-check", "--password-store=basic",
                "--disable-gpu",
                # Its shared memory in /tmp: a container's /dev/shm (64 MB) is too small for it.
                "--disable-dev-shm-usage",
                # The page's timers run at full rate even while a box covers part of it.
                "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                "--disable-backgrounding-occluded-windows",
                pathlib.Path(page).resolve().as_uri()]
        # Chromium does not start as root with its sandbox on; users are not root.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            argv.insert(1, "--no-sandbox")
        self.kept.append("chromium.log")
        with open(os.path.join(self.work, "chromium.log"), "w") as log:
            browser = self.processes.start(argv, env=self.env, stdout=log, stderr=log)

        def player_window():
            expect(browser.poll() is None, f"chromium ended with exit code {browser.returncode}")
            out = desktop.xdotool(self.display, "search", "--onlyvisible", "--name",
                                  window_name, check=False)
            return [int(w) for w in out.split()]

        window = desktop.wait_until("the player page's window", player_window, 30, 0.1)[0]
        _, _, width, height = self.monitor
        desktop.wait_until(
            "the browser's window to be full screen and active",
            lambda: desktop.window_geometry(self.display, window) == (0, 0, width, height)
            and "_NET_WM_STATE_FULLSCREEN" in (desktop.window_property(
                self.display, window, "_NET_WM_STATE") or "")
            and desktop.active_window(self.display) == window, 15, 0.1)
        self.player_window = window
        return window

    def expect_window_manager(self):
        expect(self.manager.process.poll() is None, self.manager.state())

    def find_boxes(self):
        """The mapped windows titled as the program's boxes are."""
        return desktop.find_windows(self.display, TITLE)

    def window_pid(self, window):
        return desktop.window_property(self.display, window, "_NET_WM_PID")

    def show_evidence(self, folder):
        """The screen and the logs kept under folder; the desktop's state and the logs
        printed."""
        desktop.save_screenshot(self.display, folder)
        try:
            manager = f"; {self.manager.state()}" if self.manager else ""
            print(f"the desktop{manager}; boxes titled {TITLE}: {self.find_boxes()}; clients "
                  f"bottom to top: {desktop.stacking_order(self.display)}; active: "
                  f"{desktop.active_window(self.display)}; pointer at "
                  f"{desktop.pointer_position(self.display)}")
        except Failure as error:
            print(f"no state of the desktop: {error}")
        for name in self.logs + self.kept:
            path = os.path.join(self.work, name)
            if os.path.exists(path):
                shutil.copy(path, folder)
                if name in self.logs:
                    with open(path, errors="replace") as f:
                        print(f"--- {name} ---\n{f.read()}", end="")
        print(f"the logs: {folder}")


def set_resources(display, text):
    """Sets the X resources (RESOURCE_MANAGER), as xrdb would."""
    subprocess.run(["xprop", "-display", display, "-root", "-f", "RESOURCE_MANAGER", "8s",
                    "-set", "RESOURCE_MANAGER", text], check=True, timeout=desktop.TOOL_TIMEOUT)


class X11Run(ProgramRun):
    """The program on an X11Bed. placed(run, window, what): a suite's check of each new box
    where it opened."""

    def __init__(self, processes, args, work, bed, placed=None):
        super().__init__(processes, args, work, bed)
        self.placed = placed
        # The physical button a primary click is pressed with; the player sees button 1.
        self.physical_button = 1

    # The bed's parts, as the scenarios name them.
    display = property(lambda self: self.bed.display)
    env = property(lambda self: self.bed.env)
    listener = property(lambda self: self.bed.listener)
    manager = property(lambda self: self.bed.manager)
    monitor = property(lambda self: self.bed.monitor)
    player = property(lambda self: self.bed.player)
    player_window = property(lambda self: self.bed.player_window)

    def start(self, **environment):
        # A new client may get the window ids of one that has gone.
        self.boxes_seen = []
        super().start(**environment)

    def as_user_starts(self):
        """The pointer away from the click point, where the user left it."""
        if desktop.pointer_position(self.display) != (10, 10):
            desktop.move_pointer(self.display, 10, 10)

    def start_video(self):
        """The video is the bed's, full screen before the program starts, if there is one."""

    def click_point(self):
        """Where the program clicks on its monitor, in root-window pixels."""
        left, top, width, height = self.monitor
        x, y = desktop.click_point(width, height)
        return left + x, top + y

    def move_pointer(self, x, y):
        desktop.move_pointer(self.display, x, y)

    def wait_for_placement(self, what):
        point = self.click_point()
        self.wait_for_pointer(point, POINTER_PLACED + LATE + 1,
                              f"{what}: the pointer on the click point {point}")

    def wait_for_clicks(self, count, since, timeout):
        """The releases of the first count clicks since then, once there are that many."""
        return self.listener.wait_for(f"{count} clicks", count, "release", since, timeout)

    def expect_box(self, window, what, others):
        shown = self.bed.find_boxes()
        expect(len(shown) == 1 + others,
               f"{what}: expected {1 + others} boxes titled {TITLE}, found {len(shown)}")
        if self.placed:
            self.placed(self, window, what)

    def dismiss(self, window, what, by="key"):
        """Presses Return in the box (by "click": clicks its OK button); returns when the server
        saw the key or the button go down. Under a window manager the key goes wherever the
        focus is, as a user's would; on a bare X server nobody gives a new window the focus, so
        the test does."""
        before = time.monotonic()
        if by == "click":
            x, y = desktop.ok_button(desktop.window_geometry(self.display, window))
            desktop.xdotool(self.display, "mousemove", "--sync", str(x), str(y))
            desktop.xdotool(self.display, "click", "1")
            kind, closes = "press", "on a click on its OK button"
        else:
            if self.manager:
                desktop.press_key(self.display)
            else:
                desktop.dismiss_window(self.display, window)
            kind, closes = "keypress", "on Return"
        done = self.listener.wait_for(f"the {by} that dismisses {what}", 1, kind, before, 15)
        if self.player:
            stray = self.player.events(kind, since=before)
            expect(not stray, f"the {by} meant for {what} reached the full-screen window: {stray}")
        desktop.wait_for_window_gone(self.display, window, 15, f"{what} to close {closes}")
        return done[0].time

    def wait_for_pointer(self, point, timeout, what):
        """Waits for the pointer on point; returns the desktop.Moment it came there."""
        _, moment = desktop.wait_for_moment(
            what, lambda: desktop.pointer_position(self.display) == point, timeout, 0.01)
        return moment

    def clicks(self, since=float("-inf"), seen_by=None, button=None):
        """(press, release) pairs of the primary button as the X server saw them (physical
        buttons) or as seen_by, the player's log, received them (logical ones), checked to
        alternate."""
        log = seen_by or self.listener
        button = button or (1 if seen_by else self.physical_button)
        buttons = [e for e in log.events(since=since) if e.kind in ("press", "release")]
        pairs = list(zip(buttons[0::2], buttons[1::2]))
        for press, release in pairs:
            if (press.kind, press.code, release.kind, release.code) != (
                    "press", button, "release", button):
                raise Failure(f"expected presses of button {button} each followed by its "
                              f"release: {buttons}")
        return pairs

    def buttons_since(self, since):
        """The presses and releases the X server saw since then."""
        return [e for e in self.listener.events(since=since) if e.kind in ("press", "release")]
