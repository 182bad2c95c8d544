"""End-to-end scenarios of verrimot in KDE Plasma's Wayland session, each on a headless KWin
session of its own (tests/harness/kde_bed.py: a private session bus, PipeWire, WirePlumber and
kwin_wayland with Xwayland).

    PYTHONPATH=tests/harness kde_suite.py SCENARIO --verrimot PATH --user PATH --resources DIR
                                          --artifacts DIR

The "video" is a native Wayland window, a full-screen GTK 3 window (tests/harness), which logs
every button press and release it receives with its position. The user is a fake-input client
of its own (--user, tests/harness/kde_user.cpp), with a permission of its own: it clicks the
boxes' OK buttons and moves the pointer as a mouse would. The program's permission is written
into the bed's HOME for the executable under test, as verrimot --allow-on-kde writes it, unless
the scenario means its absence. Times are CLOCK_MONOTONIC seconds.
"""

import os
import signal
import subprocess
import tempfile
import time

import desktop
import program_run
import suite
import wayland_session
from checks import (WAIT, ProgramFolders, end_after_farewell, expect_about, expect_cues,
                    expect_own_message)
from desktop import Failure, expect
from kde_bed import KdeSession
from notification_server import NotificationServer
from odd_paths import GRANTABLE, copy_at
from timeline import FIRST_TICK, PERIOD, TITLE, no_xwayland, sessions_it_works_in
from wayland_session import (BOX_CLASS, Player, expect_clicks, first_click,
                             parse_scale_row, run_scenario, start_to_video, watched_session)

# The plugin name of the program's KWin script.
POINTER_SCRIPT = "verrimot-pointer"
# How often, at most, KService's cache (KSycoca), through which KWin finds the desktop entry
# that grants a program its permission, looks for new entries: every 1.5 s.
KSYCOCA_RECHECK = 1.5


# --- scenarios ------------------------------------------------------------------------------


def session(run, ticks=4):
    """Notice, clicks on the native Wayland window at the click point (exactly: KWin's logical
    pixels are the player's), a one-pixel move that the next tick notices without clicking,
    the farewell above the full-screen window, the closing cue and the end with code 0; and
    the program's KWin script is gone afterwards. The notice is its size at 100 %."""
    run.notice_at_100 = desktop.notice_at_100(run.processes, run.args.verrimot, run.work)
    watched_session(run, ticks)
    expect_script_gone(run, POINTER_SCRIPT, "after the end")


def expect_script_gone(run, plugin, when):
    """KWin unloads a script on its next pass after it was asked to."""
    desktop.wait_until(f"KWin to unload the script {plugin} {when}",
                       lambda: not run.bed.script_loaded(plugin), 5)


def second_start(run):
    """Verrimot started again while it runs (wayland_session.second_start): no second start
    loads a KWin script or connects to KWin's Wayland display, so the first one's script stays
    loaded and it goes on; its script is gone after its end."""

    def held():
        return run.bed.scripts(), run.bed.script_loaded(POINTER_SCRIPT), \
            run.bed.wayland_clients()

    wayland_session.second_start(run, held)


def signals(run):
    """The ending signals in the phases that differ in what the program holds of KWin's (the
    notice open, watching between ticks, the farewell open): each time the program ends killed
    by the signal and its KWin script is gone. A SIGKILL leaves the script loaded; the next
    start removes it, loads its own under the same name and watches as ever."""
    for phase, number in (("the notice open", signal.SIGINT),
                          ("watching, between two ticks", signal.SIGTERM),
                          ("the farewell open", signal.SIGHUP)):
        program_run.signal_in_phase(run, phase, number)
        expect_script_gone(run, POINTER_SCRIPT, f"after {signal.Signals(number).name}")
    run.boxes_seen.clear()
    run.start()
    run.wait_for_box("the notice", 20)
    run.process.kill()
    run.wait_for_end(3, "the program to end on SIGKILL")
    expect(run.bed.script_loaded(POINTER_SCRIPT), "a SIGKILL left no script behind")
    program_run.signal_in_phase(run, "watching, between two ticks", signal.SIGTERM)
    expect_script_gone(run, POINTER_SCRIPT, "after the start that found the leftover")


def scaled(run, scale):
    """A scaled output: the clicks land on the click point of the picture, half the width and
    470/1080 of the height of KWin's logical screen, which the pointer moves in, while
    Xwayland's screen is the output's device pixels; the boxes, X windows there, are drawn
    that much larger, the size of the desktop's own dialogs, and their OK buttons are clicked
    where that puts them."""
    expect(abs(run.box_scale() - scale) < 0.01,
           f"Xwayland's {run.bed.x_primary()} are not the output's device pixels at {scale:g}")
    session(run, ticks=3)


def reader_stopped(run):
    """The program's KWin script is unloaded from outside: no position comes any more, so the
    next tick's click is held back (it waits for KWin to say the script is still loaded, and
    KWin says it is not), the tick after deactivates, and nothing clicks after the unload."""
    dismissed = start_to_video(run)
    clicks = run.player.wait_for_clicks(2, dismissed, FIRST_TICK + PERIOD + WAIT)
    expect_clicks(run, clicks, dismissed)
    expect(run.bed.script_loaded(POINTER_SCRIPT), "the program's KWin script is not loaded")
    time.sleep(0.5)
    stopped = time.monotonic()
    expect(run.bed.unload_script(POINTER_SCRIPT), "KWin did not unload the program's script")
    farewell, shown = run.wait_for_box("the farewell box after the script was unloaded",
                                       2 * PERIOD + 2)
    expect_about("farewell after the last click's tick (two ticks on)",
                 shown - wayland_session.last_tick(clicks), 2 * PERIOD)
    end_after_farewell(run, farewell)
    expect(not run.player.buttons(since=stopped),
           f"the program clicked after its script went: {run.player.buttons(since=stopped)}")


def no_grant(args, work, processes):
    """KWin does not grant this copy of the program its fake input: before anything moves, an
    error box and standard error say how to get the permission, and the program ends with exit
    code 1; the full-screen window sees no move and no click, and no notification is sent,
    since the box shows it."""
    bed = KdeSession(processes, work, args.user)
    notifications = NotificationServer(processes, bed.env, work)
    run_scenario(processes, args, work, bed,
                 lambda run: refused_for_want_of_the_grant(run, notifications), "no-grant")


def refused_for_want_of_the_grant(run, notifications):
    run.player = Player(run.processes, run.bed, run.work, motion=True, until_active=True)
    run.start()
    box, _ = run.wait_for_box("the error box", 30)
    print(f"{time.clock_gettime(time.CLOCK_MONOTONIC):.6f} the error box shows")
    run.dismiss(box, "the error box")
    code, _ = run.wait_for_end(15, "the program to end after its error box")
    print(f"exit code {code}, standard error {run.stderr()!r}")
    expect(code == 1, f"exit code {code}, expected 1")
    expect_own_message(run.stderr(), "the permission missing")
    expect("needs KDE Plasma's permission to move the pointer and click" in run.stderr(),
           f"standard error {run.stderr()!r} does not say the permission is missing")
    expect("verrimot --allow-on-kde" in run.stderr(), "the error does not say how to get it")
    # The user's own glide to the box and its click passed over the player: the program's
    # would have come before the notice.
    expect(not run.player.buttons(), f"the player saw clicks: {run.player.buttons()}")
    expect_cues(run, [])
    notifications.expect_none("the permission missing")


def without_xwayland(args, work, processes):
    """KWin started without --xwayland: KDE Plasma's session without Xwayland, where no box
    can show. The program says that its boxes need Xwayland, which the session does not run,
    and how KDE Plasma runs it, on standard error and in a desktop notification, and ends with
    exit code 1."""
    bed = KdeSession(processes, work, args.user, xwayland=False)
    said = wayland_session.told_without_a_box(processes, args, work, bed,
                                              "KWin without --xwayland")
    want = no_xwayland("kde", "DISPLAY is not set")
    expect(said == want + "\n", f"standard error {said!r}, expected {want!r}")


def allowed_on_kde(args, work, processes):
    """verrimot --allow-on-kde writes the user's own permission for this very executable, and
    with it the program works in a KWin session started afterwards."""
    home = os.path.join(work, "home")
    data = os.path.join(home, ".local", "share")
    done = subprocess.run([args.verrimot, "--allow-on-kde"],
                          env=dict(desktop.clean_environment(), HOME=home, XDG_DATA_HOME=data),
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=10)
    print(f"--allow-on-kde: exit code {done.returncode}, {done.stdout!r} {done.stderr!r}")
    expect(done.returncode == 0, f"--allow-on-kde failed: {done.stderr!r}")
    written = os.listdir(os.path.join(data, "applications"))
    expect(len(written) == 1 and written[0].endswith(".desktop"), f"it wrote {written}")
    bed = KdeSession(processes, work, args.user)
    run_scenario(processes, args, work, bed, lambda run: session(run, ticks=2), "allowed-on-kde")


def run_until_box(args, xvfb, env, name):
    """Runs the program on xvfb (standing for the session's Xwayland) until its one box shows,
    dismisses it, and returns its exit code and standard error."""
    with tempfile.TemporaryFile("w+") as stderr:
        process = subprocess.Popen([args.verrimot], env=env, stdin=subprocess.DEVNULL,
                                   stderr=stderr, start_new_session=True)
        try:
            box = desktop.wait_for_window(xvfb.display, TITLE, 30)
            desktop.dismiss_window(xvfb.display, box)
            code = desktop.wait_for_exit(process, 15, f"{name}: the program to end")
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        stderr.seek(0)
        return code, stderr.read()


def odd_paths(args, work, processes):
    """verrimot --allow-on-kde, run inside the session as a user would, for copies of the
    program at paths with blanks, quotes and the shell's specials in them (odd_paths.GRANTABLE):
    KWin honours each entry, so each copy gets its fake input and shows its notice, where one
    without the permission shows the error box that says so. (The paths no entry can carry
    are refused before anything is written: command_line_test.py.)"""
    bed = KdeSession(processes, work, args.user)
    folders = ProgramFolders(work)
    copies = [copy_at(os.path.join(work, "copies"), name, args.verrimot) for name in GRANTABLE]
    for program in copies:
        done = subprocess.run([program, "--allow-on-kde"], env=bed.env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=desktop.TOOL_TIMEOUT)
        print(f"{program!r}: --allow-on-kde exit code {done.returncode}, {done.stderr!r}")
        expect(done.returncode == 0, f"{program!r}: --allow-on-kde failed: {done.stderr!r}")
    # KWin reads the applications menu through KService's cache, which looks for new entries at
    # most once every 1.5 s: a user's next command comes later than that, and so do these.
    time.sleep(KSYCOCA_RECHECK + 0.5)
    for program in copies:
        with tempfile.TemporaryFile("w+") as stderr:
            process = processes.start([program], env=dict(bed.env, **folders.env),
                                      cwd=folders.cwd, stderr=stderr)
            box = desktop.wait_until(f"{program!r}: its first box",
                                     lambda: process.poll() is not None
                                     or bed.find_windows(BOX_CLASS), 30)
            stderr.seek(0)
            said = stderr.read()
            expect(box is not True and process.poll() is None and said == "",
                   f"{program!r}: KWin did not let it start (exit code {process.poll()}): {said!r}")
            processes.stop(process)
        desktop.wait_until(f"{program!r}: its notice to go with it",
                           lambda: not any(bed.window_shown(w) for w in box), 15)


def refused_elsewhere(args, work, processes):
    """Wayland sessions none of the paths is for are refused as before: a KDE desktop whose bus
    has no KWin, and a Sway desktop whose Wayland display cannot be reached; the refusal names
    the sessions that work."""
    bus = desktop.SessionBus(processes, desktop.clean_environment())
    xvfb = desktop.Xvfb(processes, 1280, 800, log=subprocess.DEVNULL, bus=False)
    desktop.move_pointer(xvfb.display, 10, 10)
    # The X server stands for the session's Xwayland, for the box.
    env = dict(xvfb.env(), DBUS_SESSION_BUS_ADDRESS=bus.address, WAYLAND_DISPLAY="wayland-0",
               XDG_SESSION_TYPE="wayland")
    sentence = sessions_it_works_in(args.verrimot)
    for name, current in (("KDE without KWin", "KDE"), ("Sway", "sway")):
        code, said = run_until_box(args, xvfb, dict(env, XDG_CURRENT_DESKTOP=current), name)
        print(f"{name}: exit code {code}, standard error {said!r}")
        expect(code == 1, f"{name}: exit code {code}, expected 1")
        expect_own_message(said, name)
        expect(sentence in said, f"{name}: standard error {said!r} does not say {sentence!r}")
        expect(desktop.pointer_position(xvfb.display) == (10, 10), f"{name}: the pointer moved")


def bus_killed(run):
    """The session bus dies while the program clicks; KWin and its Xwayland stay, so the next
    tick says farewell (wayland_session.session_bus_killed)."""
    wayland_session.session_bus_killed(run)


def kwin_not_answering(args, work, processes):
    """KWin is on the bus, but its Wayland display accepts the connection and never answers (a
    compositor that hangs): the program does not hang with nothing on the screen; after its few
    seconds an error box and standard error say so, and it ends with exit code 1, the pointer
    unmoved. The stand-ins: a client owning org.kde.KWin on a bus of the test's own, a socket
    that never answers, an Xvfb for the session's Xwayland (for the box)."""
    from gi.repository import Gio, GLib
    bus = desktop.SessionBus(processes, desktop.clean_environment())
    kwin = Gio.DBusConnection.new_for_address_sync(
        bus.address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    kwin.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                   "RequestName", GLib.Variant("(su)", ("org.kde.KWin", 4)), None,
                   Gio.DBusCallFlags.NONE, 5000, None)
    xvfb = desktop.Xvfb(processes, 1280, 800, log=subprocess.DEVNULL, bus=False)
    desktop.move_pointer(xvfb.display, 10, 10)
    socket = os.path.join(work, "wayland-silent")
    env = dict(xvfb.env(), DBUS_SESSION_BUS_ADDRESS=bus.address, WAYLAND_DISPLAY=socket,
               XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="KDE", XDG_RUNTIME_DIR=work)
    with desktop.SilentListener(socket):
        code, said = run_until_box(args, xvfb, env, "KWin not answering")
    kwin.close_sync(None)
    print(f"exit code {code}, standard error {said!r}")
    expect(code == 1, f"exit code {code}, expected 1")
    expect(said == "Verrimot cannot use KDE Plasma's Wayland session: KWin's Wayland display "
           "did not answer.\n", f"standard error {said!r}")
    expect(desktop.pointer_position(xvfb.display) == (10, 10), "the pointer moved")


SCENARIOS = {
    "session": (session, {}),
    "session-bus-killed": (bus_killed, {}),
    "second-start": (second_start, {}),
    "signals": (signals, {}),
    "scaled-150": (lambda run: scaled(run, 1.5), {"scale": 1.5}),
    "scaled-175": (lambda run: scaled(run, 1.75), {"scale": 1.75}),
    "reader-stopped": (reader_stopped, {}),
}
OTHERS = {"no-grant": no_grant, "allowed-on-kde": allowed_on_kde, "odd-paths": odd_paths,
          "refused-elsewhere": refused_elsewhere, "kwin-not-answering": kwin_not_answering,
          "no-xwayland": without_xwayland}


def scenario_named(name):
    """The scenario and its bed's options: one of SCENARIOS, or first-click-WIDTHxHEIGHT-SCALE,
    the first click at that resolution and scale (the CTest rows; tools/scale_sweep.py sweeps
    wider): KWin places and reads the pointer in logical pixels, exactly."""
    if name in SCENARIOS:
        return SCENARIOS[name]
    row = parse_scale_row(name, "first-click")
    if row is None:
        raise Failure(f"no scenario {name}")
    size, scale, _ = row
    return first_click, {"size": size, "scale": scale}


# The CTest rows: every scenario, and the first click at a few of the scales KWin allows (5 %
# steps, 105 to 300 %), at three resolutions: tools/scale_sweep.py goes through all of them. A
# session takes about 20 s.
TABLE = suite.rows(*SCENARIOS, *OTHERS,
                   "first-click-1920x1080-105", "first-click-2560x1440-125",
                   "first-click-2560x1440-175", "first-click-3840x2160-225",
                   "first-click-3840x2160-300")


def run(args, work, processes):
    if args.scenario in OTHERS:
        OTHERS[args.scenario](args, work, processes)
        return
    scenario, options = scenario_named(args.scenario)
    bed = KdeSession(processes, work, args.user, grants=[args.verrimot],
                     size=options.get("size", (1920, 1080)))
    if "scale" in options:
        bed.set_scale(options["scale"])
    run_scenario(processes, args, work, bed, scenario, args.scenario)


if __name__ == "__main__":
    suite.main(__doc__, TABLE, run, ("--verrimot", "--user", "--resources", "--artifacts"),
               prefix="verrimot-kde-", suite="kde")
