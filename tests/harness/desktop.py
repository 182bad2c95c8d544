"""Shared helpers for end-to-end tests on a private X display.

A test starts its own Xvfb (on a free display number, found with -displayfd), its own
processes and its own folders, and tears all of it down afterwards, also when it fails. Every
wait here is bounded and fails with a message naming what did not happen.

Each X server comes with a session bus of its own, as a login session has one: the window
manager, the player, the browser and the program all get its address, and nothing depends on a
bus of the machine's or of the developer's own desktop, nor on one that GLib would start by
itself (dbus-x11's autolaunch).

Used by the Wine suite (tests/wine), the Linux build's suites (tests/linux/suites), the beds
(x11_bed.py, gnome_bed.py, kde_bed.py, wlr_bed.py) and the benchmarks.
Python 3 standard library only; the X side goes through the xdotool, xprop, xmodmap and
ImageMagick command-line tools.
"""

import os
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import time

# How long one call of a command-line tool may take before the test gives up on it: on a
# machine busy with other work an X server under a software-rendering compositor can take
# seconds to answer one.
TOOL_TIMEOUT = 30.0


class Failure(AssertionError):
    """A behaviour the test expected did not happen; the message says which."""


def expect(condition, message):
    """The one check of every suite: a failure names the behaviour that did not happen."""
    if not condition:
        raise Failure(message)


def monotonic_raw():
    """Seconds on CLOCK_MONOTONIC_RAW, the clock Wine's QueryPerformanceCounter runs on."""
    return time.clock_gettime(time.CLOCK_MONOTONIC_RAW)


def wait_until(what, predicate, timeout, interval=0.02):
    """Polls predicate until it returns something true and returns that; after timeout
    seconds raises Failure naming what (e.g. "the notice box to show")."""
    deadline = time.monotonic() + timeout
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() >= deadline:
            raise Failure(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


class Moment:
    """When something that was looked for came: after .after, when the last look that missed
    it began (minus infinity when the first look saw it), and by .by, when the look that saw it
    ended. A look that a busy machine slows down widens the two and moves neither past the
    moment. Subtracting a time gives the moment counted from it."""

    def __init__(self, after, by):
        self.after, self.by = after, by

    def __sub__(self, origin):
        return Moment(self.after - origin, self.by - origin)

    def __str__(self):
        return (f"by {self.by:.3f} s" if self.after == float("-inf")
                else f"between {self.after:.3f} and {self.by:.3f} s")


def wait_for_moment(what, predicate, timeout, interval=0.02, clock=time.monotonic):
    """As wait_until, for something whose moment counts: returns (what predicate returned, the
    Moment it came, in seconds of clock)."""
    after = float("-inf")

    def look():
        nonlocal after
        began = clock()
        result = predicate()
        if not result:
            after = began
        return result

    result = wait_until(what, look, timeout, interval)
    return result, Moment(after, clock())


def click_point(width, height):
    """The screen point the program clicks on: half the width and 470/1080 of the height,
    each rounded to the nearest pixel with halves going to the even one (Python's round)."""
    return round(width / 2), round(height * 470 / 1080)


# --- processes ------------------------------------------------------------------------------


class Processes:
    """The processes a test started, each in a session of its own, so that stopping one ends
    its children too (wine's loader, a toolkit's helpers) and nothing else on the machine.
    Use as a context manager: leaving it stops whatever still runs, newest first."""

    # Every process any Processes started and has not stopped, for kill_everything().
    _live = set()

    def __init__(self):
        self._started = []

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop_all()
        return False

    def start(self, argv, env=None, stdout=None, stderr=None, cwd=None, pass_fds=(),
              stdin=subprocess.DEVNULL, text=False):
        """Starts argv in a new session and returns its Popen. stdout/stderr are passed to
        Popen (a file, subprocess.PIPE or None to inherit); stdin is closed unless a pipe is
        asked for (text: the pipes in text mode, line-buffered)."""
        process = subprocess.Popen(
            argv,
            env=env,
            cwd=cwd,
            stdin=stdin,
            text=text,
            bufsize=1 if text else -1,
            stdout=stdout,
            stderr=stderr,
            pass_fds=pass_fds,
            start_new_session=True,
        )
        self._started.append(process)
        Processes._live.add(process)
        return process

    def stop(self, process, grace=3.0):
        """Ends process and its session: SIGTERM, then SIGKILL after grace seconds."""
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(process.pid, sig)
            except ProcessLookupError:
                pass
            try:
                process.wait(timeout=grace)
                # The leader is gone; end anything it left behind in its session.
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            except subprocess.TimeoutExpired:
                continue
            break
        if process in self._started:
            self._started.remove(process)
        Processes._live.discard(process)

    def stop_all(self):
        for process in reversed(list(self._started)):
            self.stop(process)

    @classmethod
    def kill_everything(cls):
        """Kills the sessions of every process still running that any Processes started: the
        last resort of a run that must end now (tests/harness/suite.py)."""
        for process in list(cls._live):
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass


def cpu_seconds(pid):
    """Processor time process pid has used so far, all its threads together, in seconds: from
    its CPU-time clock, as bench/sampler.py reads it (utime and stime of /proc/PID/stat come in
    10 ms steps); None once the process is gone."""
    try:
        return time.clock_gettime((~pid << 3) | 2)  # clock_getcpuclockid(pid)
    except OSError:
        return None


def unix_socket_listens(path):
    """Whether a Unix socket bound at the file system path path accepts connections: listed
    in /proc/net/unix with the listening flag (__SO_ACCEPTCON). The socket's file exists from
    its bind on, a moment before its server listens; a client that connects in between is
    refused."""
    with open("/proc/net/unix") as sockets:
        for line in list(sockets)[1:]:
            fields = line.split()
            if len(fields) >= 8 and fields[3] == "00010000" and fields[7] == path:
                return True
    return False


class SilentListener:
    """A Unix socket that accepts connections and never answers on them: an X server or a bus
    that hangs. path is a file system path or, starting with "@", an abstract socket name. Use
    as a context manager."""

    def __init__(self, path):
        import socket
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.bind("\0" + path[1:] if path.startswith("@") else path)
        self.socket.listen(16)  # connections wait in the backlog; nothing is ever read

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.socket.close()


def wait_for_exit(process, timeout, what="the process to end"):
    """Waits for process to end and returns its exit code; raises Failure after timeout."""
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"timed out after {timeout:g} s waiting for {what}") from None


# --- the session: a bus and an X display -----------------------------------------------------

# What the developer's own desktop session puts into the environment, which a test's session
# must not inherit: a test run inside a Wayland session would otherwise take itself for one.
SESSION_VARIABLES = ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS",
                     "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP",
                     "DESKTOP_SESSION", "SESSION_MANAGER", "PIPEWIRE_REMOTE")


def wineserver():
    """Wine's server: on the PATH in Debian 12 and 13; Debian unstable's wine 10 keeps it in
    its library folder only."""
    found = shutil.which("wineserver")
    if found:
        return found
    for folder in ("/usr/lib/x86_64-linux-gnu/wine", "/usr/lib/wine"):
        if os.access(os.path.join(folder, "wineserver"), os.X_OK):
            return os.path.join(folder, "wineserver")
    return "wineserver"


def clean_environment(base=None):
    """base (the test's own environment by default) without the session's variables."""
    base = os.environ if base is None else base
    return {k: v for k, v in base.items() if k not in SESSION_VARIABLES}


def login_environment(env, work, home):
    """env with what a login session adds for its daemons and programs: a runtime folder of
    its own under work (where PipeWire listens) and the XDG configuration under its HOME."""
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700)
    os.chmod(runtime, 0o700)
    return dict(env, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"))


class SessionBus:
    """A session bus of the test's own: dbus-daemon --session, stopped with the test's
    Processes. Services it starts on demand (xfwm4's settings daemon xfconfd, dconf) run with
    env. .address is what DBUS_SESSION_BUS_ADDRESS must hold to reach it. config: a bus
    configuration file to run instead of the session bus's (a system bus of the test's own)."""

    def __init__(self, processes, env, address=None, log=None, timeout=10.0, config=None):
        address = address or "unix:tmpdir=" + tempfile.gettempdir()
        kind = f"--config-file={config}" if config else "--session"
        read_end, write_end = os.pipe()
        try:
            self.process = processes.start(
                ["dbus-daemon", kind, "--nofork", f"--address={address}",
                 f"--print-address={write_end}"],
                env=env, stdout=log, stderr=log if log is not None else subprocess.DEVNULL,
                pass_fds=(write_end,))
        finally:
            os.close(write_end)
        # The address is printed once the bus accepts connections.
        with os.fdopen(read_end) as printed:
            ready, _, _ = select.select([printed], [], [], timeout)
            line = printed.readline().strip() if ready else ""
        if not line:
            raise Failure(f"the session bus did not start (exit code {self.process.poll()})")
        self.address = line


class Xvfb:
    """A virtual X server of the given size on a free display number, with a session bus of
    its own (bus=False: none, and DBUS_SESSION_BUS_ADDRESS says so), and without the extensions
    named in without (e.g. "XTEST"). Use as a context manager;
    .display is e.g. ":5" and .env() the environment of a client of this session (HOME set to
    home when given)."""

    def __init__(self, processes, width, height, depth=24, log=None, timeout=15.0, bus=True,
                 home=None, without=()):
        self.width, self.height = width, height
        self._serve(processes, ["Xvfb", "-screen", "0", f"{width}x{height}x{depth}", "-nolisten",
                                "tcp", "-noreset",
                                *(arg for extension in without for arg in ("-extension",
                                                                           extension))],
                    log, timeout, bus, home)

    def _serve(self, processes, argv, log, timeout, bus, home):
        """Starts the X server of argv on a free display number (-displayfd), waits until it
        accepts connections, then starts the session's bus."""
        read_end, write_end = os.pipe()
        try:
            self.process = processes.start([*argv, "-displayfd", str(write_end)], stdout=log,
                                           stderr=log, pass_fds=(write_end,))
        except BaseException:
            os.close(read_end)
            os.close(write_end)
            raise
        os.close(write_end)
        self._processes = processes
        try:
            number = self._read_display_number(read_end, timeout)
        finally:
            os.close(read_end)
        self.display = f":{number}"
        self.home = home
        self.bus = SessionBus(processes, self.env(bus_address="disabled:")) if bus else None

    # The server writes the number it picked, then a newline, once it accepts connections.
    def _read_display_number(self, fd, timeout):
        deadline = time.monotonic() + timeout
        text = b""
        while not text.endswith(b"\n"):
            left = deadline - time.monotonic()
            ready, _, _ = select.select([fd], [], [], max(left, 0))
            if not ready:
                raise Failure(f"timed out after {timeout:g} s waiting for the X server to start")
            chunk = os.read(fd, 64)
            if not chunk:
                raise Failure(f"the X server ended before it started (exit code "
                              f"{self.process.poll()})")
            text += chunk
        return int(text)

    def env(self, base=None, bus_address=None):
        env = clean_environment(base)
        env["DISPLAY"] = self.display
        if self.home is not None:
            env["HOME"] = self.home
        # "disabled:" keeps GLib from starting a bus of its own on the display.
        env["DBUS_SESSION_BUS_ADDRESS"] = bus_address or (
            self.bus.address if self.bus is not None else "disabled:")
        return env

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self._processes.stop(self.process)
        return False


XORG_CONFIG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "xorg-dummy.conf")


class Xorg(Xvfb):
    """Xorg with the dummy video driver (xorg-dummy.conf): an X server whose monitors are real
    RandR outputs, DUMMY0 to DUMMY15, as a desktop with several monitors has them, where Xvfb's
    --setmonitor monitors have no output (window managers and Wine ignore them). Started as
    Xvfb is, on a free display number, with a session bus of its own and no input devices but
    XTest's; its log goes to a file of the test's own. set_layout() lays the outputs out."""

    def __init__(self, processes, work, log=None, timeout=20.0, bus=True, home=None):
        self.width, self.height = 0, 0
        self._modes = set()
        self._serve(processes, [
            "Xorg", "-config", XORG_CONFIG, "-noreset", "-nolisten", "tcp",
            # As root on a machine without a console of its own: no VT to switch to.
            "-novtswitch", "-sharevts", "-logfile", os.path.join(work, "xorg.log")],
            log, timeout, bus, home)

    def set_layout(self, outputs, primary=True):
        """Lays the outputs out with one xrandr command, as a display settings tool does: each
        (width, height, x, y) in outputs is DUMMY0, DUMMY1, ... in turn, the first one the
        primary unless primary is False (then none is) or the index of another; the other
        outputs are switched off. Returns the monitors as the server lists them."""
        argv = ["xrandr"]
        for index, (width, height, x, y) in enumerate(outputs):
            mode = self._mode(width, height)
            argv += ["--output", f"DUMMY{index}", "--mode", mode, "--pos", f"{x}x{y}"]
            if primary is not False and index == (0 if primary is True else primary):
                argv.append("--primary")
        for index in range(len(outputs), 4):
            argv += ["--output", f"DUMMY{index}", "--off"]
        if primary is False:
            argv.append("--noprimary")
        run_tool(self.display, argv)
        self.width = max(x + w for w, h, x, y in outputs)
        self.height = max(y + h for w, h, x, y in outputs)
        return run_tool(self.display, ["xrandr", "--listmonitors"])

    def _mode(self, width, height):
        """A mode of that size on every output (the dummy driver drives any timings)."""
        name = f"{width}x{height}_test"
        if name not in self._modes:
            clock = width * height * 60 / 1e6 * 1.3
            run_tool(self.display, [
                "xrandr", "--newmode", name, f"{clock:.2f}",
                *map(str, (width, width + 48, width + 80, width + 160)),
                *map(str, (height, height + 3, height + 8, height + 25)), "-hsync", "+vsync"])
            for index in range(4):
                run_tool(self.display, ["xrandr", "--addmode", f"DUMMY{index}", name])
            self._modes.add(name)
        return name


def run_tool(display, argv, check=True):
    """Runs a command-line X client on display and returns its standard output (stripped)."""
    command = " ".join(argv)
    try:
        done = subprocess.run(
            argv,
            env=dict(os.environ, DISPLAY=display),
            stdin=subprocess.DEVNULL,
            capture_output=True,
            text=True,
            timeout=TOOL_TIMEOUT,
        )
    except subprocess.TimeoutExpired:
        raise Failure(f"{command} did not return within {TOOL_TIMEOUT:g} s") from None
    if check and done.returncode != 0:
        raise Failure(f"{command} failed: {done.stderr.strip()}")
    return done.stdout.strip()


def xdotool(display, *args, check=True):
    """Runs xdotool on display and returns its standard output (stripped)."""
    return run_tool(display, ["xdotool", *args], check=check)


def find_windows(display, name, mapped=True):
    """Ids of the mapped windows (with mapped=False, of all windows) whose name is exactly
    name."""
    # xdotool search exits with 1 when nothing matches; that is an answer, not a failure.
    out = xdotool(display, "search", *(["--onlyvisible"] if mapped else []), "--name",
                  f"^{name}$", check=False)
    return [int(line) for line in out.split()]


def wait_for_window(display, name, timeout):
    """Waits for a mapped window named exactly name and returns its id."""
    found = wait_until(f'a window named "{name}" to show', lambda: find_windows(display, name),
                       timeout)
    return found[0]


def window_shown(display, window):
    """Whether window still exists and is mapped."""
    out = xdotool(display, "search", "--onlyvisible", "--name", ".*", check=False)
    return window in (int(line) for line in out.split())


def wait_for_window_gone(display, window, timeout, what="the window to close"):
    wait_until(what, lambda: not window_shown(display, window), timeout)


def dismiss_window(display, window, key="Return"):
    """Gives window the keyboard focus and presses key in it (a key sent to a window without
    focus does not arrive when no window manager runs)."""
    xdotool(display, "windowfocus", "--sync", str(window))
    xdotool(display, "key", key)


def press_key(display, key="Return"):
    """Presses and releases key as a user would: an XTest key to whichever window has the
    keyboard focus, nothing chosen for it (with a window manager, the focus is its business)."""
    xdotool(display, "key", key)


def move_pointer(display, x, y):
    xdotool(display, "mousemove", "--sync", str(x), str(y))


def pointer_position(display):
    """The pointer's (x, y) on the root window."""
    fields = dict(
        line.split("=", 1) for line in xdotool(display, "getmouselocation", "--shell").split()
    )
    return int(fields["X"]), int(fields["Y"])


# --- the program's boxes --------------------------------------------------------------------


def ok_button(geometry, scale=1.0):
    """The middle of the OK button of a box of the program at (x, y, width, height), drawn at
    scale: the button is 92 x 30 at 100 %, 18 pixels in from the box's bottom-right corner."""
    x, y, width, height = geometry
    return x + width - round((18 + 46) * scale), y + height - round((18 + 15) * scale)


def notice_at_100(processes, verrimot, work):
    """The (width, height) of the program's start-up notice at 100 %: the program itself on a
    private Xvfb at the standard 96 dpi, with the same fonts as the desktop under test, so that
    a box at another scale can be checked against it. The program is stopped at its notice."""
    home = os.path.join(work, "home-at-100")
    os.makedirs(home, exist_ok=True)
    with Processes() as own:
        xvfb = Xvfb(own, 1920, 1080, log=subprocess.DEVNULL, home=home, bus=False)
        own.start([verrimot], env=xvfb.env(), stderr=subprocess.DEVNULL)
        box = wait_for_window(xvfb.display, "Verrimot", 15)
        _, _, width, height = window_geometry(xvfb.display, box)
    print(f"the notice at 100 %: {width} x {height}")
    return width, height


def expect_scaled(size, base, scale, what, slack=0.06):
    """A box of size (width, height) is the base size times scale, to within what the font's
    hinting makes of its text."""
    for got, at_100 in zip(size, base):
        expect(abs(got - at_100 * scale) <= slack * at_100 * scale,
               f"{what} is {size[0]} x {size[1]}, not {scale:g} times {base[0]} x {base[1]}")


# --- window managers ------------------------------------------------------------------------

# The window managers users have, as Debian ships them, started the way a session would.
WINDOW_MANAGERS = {
    "xfwm4": ["xfwm4", "--compositor=off", "--sm-client-disable"],
    "openbox": ["openbox", "--sm-disable"],
}


class WindowManager:
    """A window manager running in a test's session: .process, and what it has said so far."""

    def __init__(self, name, process, log):
        self.name, self.process, self._log = name, process, log

    def output(self):
        self._log.seek(0)
        return self._log.read().strip()

    def state(self):
        """In words for a failure: running, or its exit code, and what it said."""
        code = self.process.poll()
        alive = "running" if code is None else f"ended with exit code {code}"
        return f"{self.name} {alive}; it said: {self.output()!r}"


def start_window_manager(processes, env, name, timeout=15.0):
    """Starts the window manager name in the session of env (its DISPLAY and its session bus,
    which xfwm4 needs for its settings) and waits until it manages new windows.

    A window manager announces itself with _NET_SUPPORTING_WM_CHECK and _NET_WORKAREA on the
    root window well before it has started. openbox goes on with its start-up after that, and
    an event that comes in meanwhile can sit in its own queue, unhandled, until the next event
    wakes it: a window mapped then stays unmapped for good on a server where nothing else
    happens. So openbox is asked to run a command once it runs (--startup), as a session's
    autostart is, and only then does this return."""
    display = env["DISPLAY"]
    log = tempfile.TemporaryFile("w+")
    folder = tempfile.mkdtemp(prefix=f"verrimot-{name}-")
    started = os.path.join(folder, "started")
    argv = list(WINDOW_MANAGERS[name])
    if name == "openbox":
        argv += ["--startup", f"touch {started}"]
    manager = WindowManager(name, processes.start(argv, env=env, stdout=log,
                                                  stderr=subprocess.STDOUT), log)

    def announced():
        if manager.process.poll() is not None:
            raise Failure(f"{name} ended at its start: {manager.state()}")
        if name == "openbox" and not os.path.exists(started):
            return False
        out = run_tool(display, ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA"],
                       check=False)
        return "window id #" in out and "_NET_WORKAREA(CARDINAL) =" in out

    try:
        wait_until(f"{name} to manage the screen", announced, timeout, 0.05)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return manager


def _property_numbers(out):
    """The numbers after '=' or '#' in an xprop line, e.g. '... = 5, 5, 29, 5'."""
    _, sep, values = out.replace("#", "=", 1).partition("=")
    return [int(v.strip(), 0) for v in values.split(",") if v.strip()] if sep else []


def stacking_order(display):
    """The managed client windows, bottom first (_NET_CLIENT_LIST_STACKING)."""
    return _property_numbers(run_tool(display, ["xprop", "-root", "_NET_CLIENT_LIST_STACKING"]))


def focused_window(display):
    return int(xdotool(display, "getwindowfocus"))


def window_geometry(display, window):
    """The window's (x, y, width, height) on the root, its frame left out."""
    fields = {}
    for line in run_tool(display, ["xwininfo", "-id", str(window)]).splitlines():
        key, _, value = line.strip().partition(":")
        fields[key] = value.strip()
    return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
            int(fields["Width"]), int(fields["Height"]))


def active_window(display):
    """The window the window manager calls active (_NET_ACTIVE_WINDOW), or None."""
    out = xdotool(display, "getactivewindow", check=False)
    return int(out) if out.isdigit() and int(out) else None


def activate_window(display, window):
    """Asks the window manager to raise window and give it the focus (_NET_ACTIVE_WINDOW), as a
    user's click on it would, and waits until it has."""
    xdotool(display, "windowactivate", "--sync", str(window))


def window_property(display, window, name):
    """The value of window's property name as xprop prints it after "=", or None when unset."""
    out = run_tool(display, ["xprop", "-id", str(window), "-notype", name], check=False)
    return out.split("=", 1)[1].strip() if "=" in out else None


def set_pointer_mapping(display, mapping):
    """Sets the X pointer mapping, e.g. (3, 2, 1) for the swap of a desktop's left-handed mouse
    setting, and checks that the server took it."""
    text = " ".join(str(b) for b in mapping)
    run_tool(display, ["xmodmap", "-e", f"pointer = {text}"])
    shown = run_tool(display, ["xmodmap", "-pp"])
    # Rows of "physical logical" after the header; the first len(mapping) are the ones set.
    rows = [line.split() for line in shown.splitlines()]
    got = [int(r[1]) for r in rows if len(r) == 2 and r[0].isdigit()][:len(mapping)]
    if got != list(mapping):
        raise Failure(f"the pointer mapping is {got}, not {list(mapping)}:\n{shown}")


def frame_extents(display, window):
    """(left, right, top, bottom) of the frame the window manager put around window."""
    out = run_tool(display, ["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"], check=False)
    extents = _property_numbers(out)
    return tuple(extents) if len(extents) == 4 else (0, 0, 0, 0)


def save_screenshot(display, folder):
    """Saves the screen into folder/screen.png for a failure's evidence, saying where, or why
    there is none."""
    os.makedirs(folder, exist_ok=True)
    shot = os.path.join(folder, "screen.png")
    try:
        screenshot(display, shot)
        print(f"the screen at the failure: {shot}")
    except Failure as error:
        print(f"no screenshot: {error}")


def screenshot(display, path):
    """Saves the whole screen of display to path (any format ImageMagick knows by suffix)."""
    run_tool(display, ["import", "-window", "root", str(path)])


# --- sound ----------------------------------------------------------------------------------


def alsa_capture_home(home, capture):
    """Makes home a HOME whose ALSA default device writes every sample played into the file
    capture instead of a sound card. Each opening of the device gets a file of its own:
    capture, then capture.0001, capture.0002, ... (see captured_sound). Returns home."""
    os.makedirs(home, exist_ok=True)
    with open(os.path.join(home, ".asoundrc"), "w") as rc:
        rc.write(
            "pcm.!default {\n"
            "    type file\n"
            '    slave.pcm "null"\n'
            f'    file "{capture}"\n'
            '    format "raw"\n'
            # Without this the second opening of the device overwrites the first cue.
            "    truncate false\n"
            "}\n"
        )
    return home


def alsa_silent_home(home):
    """Makes home a HOME in which ALSA has no usable device at all: the default device names
    a sound card that does not exist. Returns home."""
    os.makedirs(home, exist_ok=True)
    with open(os.path.join(home, ".asoundrc"), "w") as rc:
        rc.write(
            'pcm.!default { type hw card "NoSuchCard" }\n'
            'ctl.!default { type hw card "NoSuchCard" }\n'
        )
    return home


def captured_sound(capture):
    """The contents of each capture file written so far, in the order the device was opened:
    a list of bytes objects (empty files included)."""
    folder, base = os.path.split(capture)
    names = []
    for name in os.listdir(folder or "."):
        if name == base:
            names.append((0, name))
        elif name.startswith(base + ".") and name[len(base) + 1 :].isdigit():
            names.append((int(name[len(base) + 1 :]), name))
    result = []
    for _, name in sorted(names):
        with open(os.path.join(folder, name), "rb") as f:
            result.append(f.read())
    return result


def wav_data(path):
    """The bytes of the data chunk of the RIFF WAVE file at path."""
    with open(path, "rb") as f:
        image = f.read()
    if image[:4] != b"RIFF" or image[8:12] != b"WAVE":
        raise Failure(f"{path} is not a RIFF WAVE file")
    offset = 12
    while offset + 8 <= len(image):
        chunk, size = struct.unpack_from("<4sI", image, offset)
        if chunk == b"data":
            return image[offset + 8 : offset + 8 + size]
        offset += 8 + size + (size & 1)
    raise Failure(f"{path} has no data chunk")
