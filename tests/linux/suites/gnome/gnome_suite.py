"""End-to-end scenarios of verrimot in GNOME's Wayland session, each on a headless GNOME session
of its own (tests/harness/gnome_bed.py: a private session and system bus, PipeWire, WirePlumber
and GNOME Shell with Xwayland, as users run it).

    PYTHONPATH=tests/harness gnome_suite.py SCENARIO --verrimot PATH --resources DIR --artifacts DIR

The "video" is a native Wayland window, a full-screen GTK 3 window (tests/harness), which
logs every button press and release it receives with its position: the program's clicks are
seen where a player in a browser would see them. Where a scenario says so it repaints 30 times a
second, standing for a playing video, and where the pointer's hiding matters the player is the
real one: Debian's Firefox ESR, native on Wayland, playing a video full screen
(tests/harness/firefox_player.py). The user is a remote-desktop session of its own
(gnome_bed.RemoteUser): it clicks the boxes' OK buttons and moves the pointer as a mouse would.
The boxes are Xwayland windows, found by their class. The cues go to ALSA's default device, the
session's PipeWire, as on Debian's GNOME, which plays them to an output whose monitor is
recorded (pipewire_sound.py). Times are CLOCK_MONOTONIC seconds.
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
from checks import LATE, WAIT, end_after_farewell, expect_cues, expect_own_message
from desktop import Failure, expect
from firefox_player import FirefoxPlayer
from gnome_bed import LEFT_SHIFT, GnomeSession
from notification_server import NotificationServer
from timeline import FIRST_TICK, PERIOD, no_xwayland, sessions_it_works_in
from wayland_session import (BOX_CLASS, expect_clicks, farewell_at_next_tick, run_scenario,
                             start_to_video, watched_session)


# --- scenarios ------------------------------------------------------------------------------


def session(run, ticks=4, step=(1, 0)):
    """Notice, clicks on the native Wayland window at the click point, a one-pixel move that
    the next tick notices without clicking, the farewell above the full-screen window, the
    closing cue and the end with code 0; on a scaled monitor the clicks land within a logical
    pixel of the click point, as mutter's pointer moves in device pixels."""
    watched_session(run, ticks, step)


RETURN = 28  # evdev's KEY_ENTER


def press_return(run, box, what):
    """The user presses Return in the box on their own keyboard (the remote-desktop session's),
    and the box closes; returns when Return was pressed."""
    pressed = time.monotonic()
    run.user.press_key(RETURN)
    desktop.wait_until(f"{what} to close on Return", lambda: not run.bed.window_shown(box), 5)
    return pressed


def remote_desktop_ended(run):
    """Another program's remote-desktop session (an RDP viewer of GNOME Remote Desktop, an
    input-sharing tool through the portal) moved the pointer and ended before the start, and the
    user, who dismisses the notice with Return, does not touch the mouse until they stop the
    program. In a session whose only pointers are remote-desktop ones (the bed's; a headless
    one), mutter takes the seat's pointer from the windows as the ended session's goes, and
    offers it again with the next session's first pointer request. mutter 48 gives the window
    under the pointer the pointer's focus on a motion that comes with that request, before the
    window has taken the seat's pointer again, and then never tells the window (43 does once it
    has): every press is lost until the pointer leaves the window. The program's presses reach
    the player all the same."""
    before = run.bed.remote_desktop_sessions()
    # A program, not a hand: its first jump out of the seat's corner opens GNOME Shell 50's
    # and 51's overview, which the program leaves before its notice.
    other = run.bed.new_user(hand=False)
    width, height = run.bed.user_size
    other.glide(width // 4, height // 4)
    other.close()
    desktop.wait_until("mutter to end the other session",
                       lambda: run.bed.remote_desktop_sessions() == before, 5)

    def start(run):
        run.start()
        notice, _ = run.wait_for_box("the start-up notice", 30)
        dismissed = press_return(run, notice, "the start-up notice")
        run.start_player()
        return dismissed

    watched_session(run, ticks=3, start=start)


def overview_at_start(run):
    """GNOME Shell's overview shows as the notice opens (GNOME opens a session in it, and the
    program started with the session finds it so): the program leaves it, as a launcher does,
    and the notice, above the desktop, takes the user's Return, which in the overview would go
    to its search and start whatever that found."""
    run.bed.show_overview(True)

    def start(run):
        run.start()
        notice, _ = run.wait_for_box("the start-up notice", 30)
        dismissed = press_return(run, notice, "the start-up notice")
        expect(not run.bed.overview_shown(), "the overview still shows")
        run.start_player()
        return dismissed

    watched_session(run, ticks=2, start=start)


def other_cast_open(run):
    """Another program casts the screen as the program starts and all the while (a screen
    recorder, a video call that shares the screen): the program's casts start as usual beside
    it, and the other one streams on, during the program's session and after it."""
    viewer = run.bed.other_screen_cast()
    watched_session(run, ticks=3)
    frames = viewer.frames()
    time.sleep(2.5)  # the viewer counts every second; the player repaints 30 times a second
    expect(viewer.frames() > frames, f"the other screen cast stopped at {frames} frames")


# How long WirePlumber stands still as the program starts: longer than a stream was once given
# in all (5 s).
STILL_SESSION_MANAGER = 8.0


def session_manager_slow(run):
    """The session manager takes seconds to link the program's screen casts to mutter's
    (WirePlumber stopped as the program starts and going on 8 s later: on a busy machine a
    session manager, or a shell that paints another program's cast without a GPU, can be that
    slow): the program waits for it, rather than giving up with an error, and then works as
    usual."""
    start = run.start

    def start_while_still():
        os.kill(run.bed.wireplumber.pid, signal.SIGSTOP)
        try:
            start()
            time.sleep(STILL_SESSION_MANAGER)
            expect(run.process.poll() is None,
                   f"the program ended (exit code {run.process.returncode}) while WirePlumber "
                   f"stood still: {run.stderr()!r}")
            expect(not run.bed.find_windows(BOX_CLASS),
                   "a box showed before the session manager linked the screen casts; the "
                   f"program said {run.stderr()!r}")
        finally:
            os.kill(run.bed.wireplumber.pid, signal.SIGCONT)

    run.start = start_while_still
    watched_session(run, ticks=2)


def left_handed(run):
    """GNOME's left-handed mouse setting on: the program's click still is the primary one."""
    session(run, ticks=2, step=(0, 1))


def two_clicks(run):
    """The start-up and two clicks at the click point; returns them, and the moment, half a
    second after the second, from which on nothing should click."""
    dismissed = start_to_video(run)
    clicks = run.player.wait_for_clicks(2, dismissed, FIRST_TICK + PERIOD + WAIT)
    expect_clicks(run, clicks, dismissed)
    time.sleep(0.5)
    return clicks, time.monotonic()


# How long after the casts last ran they look again (pointer_tracker.h's lookAgain).
LOOK_AGAIN = 10.0


def move_in_the_click(run):
    """A single one-pixel motion that reaches mutter in the moment of the program's click: the
    user's move is sent as soon as the program's call that takes its idle watch away, just before
    its press, passes the bus. mutter's idle monitor may not tell that motion from the click (a
    real mouse's move is many motions; this is one), so that tick may click, at either point;
    but the casts look again within ten seconds, and the program stops at the tick after the
    look at the latest, clicking nowhere but at the two points meanwhile. Without the look it
    would click at the user's new point for ever."""
    two_clicks(run)
    point = run.bed.click_point()
    nudged = (point[0] + 1, point[1])
    run.bed.on_call("org.gnome.Mutter.IdleMonitor", "RemoveWatch").wait(
        "call of the program's to take its idle watch away before its click", PERIOD + WAIT)
    moved = time.monotonic()
    run.user.move(*nudged)
    farewell, shown = run.wait_for_box("the farewell box after the move in the click",
                                       LOOK_AGAIN + PERIOD + WAIT)
    presses = [button for button in run.player.buttons(since=moved - 0.2)
               if button[1] == "press"]
    print(f"the farewell {shown - moved} after the move; the presses since, in seconds from "
          f"it: {[(round(t - moved, 3), where) for t, _, _, where in presses]}")
    expect(all(where in (point, nudged) for _, _, _, where in presses),
           f"a click at neither the click point nor the user's point: {presses}")
    # The click of the move's tick, and one a tick until the look has shown the move (the last
    # may come as the look does).
    expect(len(presses) <= 1 + LOOK_AGAIN / PERIOD,
           f"{len(presses)} clicks from the move on: no look found it within {LOOK_AGAIN:g} s")
    end_after_farewell(run, farewell)
    expect(not run.player.buttons(since=shown.by),
           f"clicks after the farewell: {run.player.buttons(since=shown.by)}")


def session_closed(run):
    """mutter closes the program's session from outside (here: PipeWire, which carries the
    screen casts, goes away, and mutter ends every session that streams through it): the next
    tick deactivates instead of clicking, and nothing clicks after that."""
    clicks, closed = two_clicks(run)
    cpu = desktop.cpu_seconds(run.process.pid)
    run.bed.stop_pipewire()
    farewell = farewell_at_next_tick(run, clicks, "the session closed")
    # PipeWire's connection hung up with it: no loop spins on it.
    wayland_session.expect_idle_after(run, closed, cpu, "PipeWire went")
    # The user's own session went with PipeWire too: a new one dismisses the farewell.
    run.bed.start_pipewire()
    run.user = desktop.wait_until("a new session for the user", lambda: _new_user(run.bed), 30)
    # The user's click on the farewell's OK button is the only press since, and it reached the
    # box, not the player (checked by dismiss).
    end_after_farewell(run, farewell)
    expect(not run.player.buttons(since=closed),
           f"the program clicked after its session closed: {run.player.buttons(since=closed)}")


def scaled(run):
    """A scaled monitor: the clicks land on the click point of the picture as on an unscaled
    one, half the width and 470/1080 of the height, whatever Xwayland's screen size is (in
    the logical layout it is the monitor's logical size, while mutter's pointer speaks its
    device pixels). The boxes are the size of the desktop's own dialogs: their size at 100 %
    times X pixels per logical pixel (1 where mutter scales X clients itself), their OK
    buttons clicked where that puts them."""
    run.notice_at_100 = desktop.notice_at_100(run.processes, run.args.verrimot, run.work)
    session(run, ticks=3)


def scaled_natively(run):
    """The logical layout with mutter's xwayland-native-scaling (mutter 47 and later; always
    so on GNOME 51): X clients draw in device pixels, so the boxes must be drawn larger by
    themselves, or they show at a fraction of other dialogs' size."""
    scaled(run)


def scale_changes(run):
    """The user changes the monitor's scale during the watch (Settings' Displays panel): the
    click point taken in the old layout is no spot of the new one, so the next tick
    deactivates instead of clicking, and nothing clicks after that."""
    clicks, changed = two_clicks(run)
    run.bed.set_scale(1.25)
    farewell = farewell_at_next_tick(run, clicks, "the scale changed")
    # mutter ends every screen cast of the monitor on the change, the user's too.
    run.user = desktop.wait_until("a new session for the user", lambda: _new_user(run.bed), 30)
    end_after_farewell(run, farewell)
    expect(not run.player.buttons(since=changed),
           f"the program clicked after the scale changed: {run.player.buttons(since=changed)}")


def other_monitor(run):
    """The user takes the pointer onto the second monitor while the video plays on the primary
    one: the second monitor's cast shows it there, and the next tick deactivates instead of
    clicking. A backend that took the primary's cast saying nothing of the pointer for "not
    moved" (as it must for a pointer the player hides) would go on clicking wherever the user's
    pointer is on the other monitor."""
    clicks, moved = two_clicks(run)
    run.user.move_by(run.bed.monitor_pixels[0], 0)
    farewell = farewell_at_next_tick(run, clicks, "the pointer left the monitor")
    end_after_farewell(run, farewell)
    expect(not run.player.buttons(since=moved),
           f"the program clicked after the pointer left: {run.player.buttons(since=moved)}")


def expect_on_primary(run, farewell, which):
    """The farewell lies on Xwayland's primary monitor, which is which."""
    left, top, width, height = run.bed.x_primary_area()
    x, y, box_width, box_height = run.bed.window_geometry(farewell)
    print(f"the farewell at {x},{y} {box_width}x{box_height}; {which} at {left},{top} "
          f"{width}x{height}")
    expect(left <= x and x + box_width <= left + width and top <= y
           and y + box_height <= top + height, f"the farewell is not on {which}")


def after_the_primary_changed(run, change, what):
    """Two clicks, change(), then the farewell at the next tick on the primary monitor of that
    moment, and no click after the change."""
    clicks, changed = two_clicks(run)
    change()
    farewell = farewell_at_next_tick(run, clicks, what)
    expect_on_primary(run, farewell, "the primary monitor of that moment")
    # The user's own session moves on the monitor it recorded, the old primary.
    run.user.close()
    run.user = run.bed.new_user()
    end_after_farewell(run, farewell)
    expect(not run.player.buttons(since=changed),
           f"the program clicked after {what}: {run.player.buttons(since=changed)}")


def primary_switched(run):
    """The user makes the other monitor the primary one while the program clicks (Settings'
    Displays panel; both monitors stay where they are): the click point was taken on the old
    primary, so the next tick deactivates instead of clicking there, and the farewell shows on
    the new primary."""
    after_the_primary_changed(run, lambda: run.bed.make_primary(1), "the primary changed")


def primary_turned_off(run):
    """The user turns the video's monitor, the primary one, off while the program clicks: no
    crash, of the program's or of mutter's (mutter 48 crashed when the program paused the cast
    of the monitor that had gone); the next tick deactivates instead of clicking, the farewell
    shows on the monitor that remains, and nothing clicks after."""
    after_the_primary_changed(run, lambda: run.bed.turn_off(0), "the monitor was turned off")


def primary_right(run):
    """The primary monitor on the right of the other: the player plays full screen on it, and
    the clicks land on its click point, not the desktop's or the left monitor's."""
    session(run, ticks=3)
    size = run.player.size_now()
    expect(size == tuple(run.bed.user_size),
           f"the player covered {size[0]}x{size[1]}, not the primary monitor")


def firefox_hides_the_pointer(run):
    """A real streaming player: Firefox playing a video full screen, hiding the pointer over it
    3 s after the last motion, and asking "still watching?" every few seconds with a button on
    the click point. The pointer is hidden at every tick from the first on (the program put it
    there 3.5 s before); a hidden pointer has not moved, so every tick clicks and every prompt is
    dismissed, and so does a key the user presses meanwhile (Shift: the pointer stays hidden,
    and mutter says only that input came). A one-pixel move shows the pointer again, and the
    next tick deactivates."""
    run.player = FirefoxPlayer(run.processes, run.bed, run.work)
    expect((run.player.width, run.player.height) == tuple(run.bed.user_size),
           f"Firefox is {run.player.width}x{run.player.height}, not full screen")
    run.start()
    notice, _ = run.wait_for_box("the start-up notice", 20)
    dismissed = run.dismiss(notice, "the start-up notice")
    width, height = run.bed.user_size
    run.user.move(width - 1, height - 1)  # during the pause, as the user leaves the mouse
    ticks = 6
    run.player.wait_for_clicks(3, dismissed, FIRST_TICK + 2 * PERIOD + LATE + 3)
    run.user.press_key(LEFT_SHIFT)
    clicks = run.player.wait_for_clicks(ticks, dismissed,
                                        FIRST_TICK + (ticks - 1) * PERIOD + LATE + 3)
    expect_clicks(run, clicks, dismissed)
    hidden = [run.player.hidden_at(click[0]) for click in clicks]
    print(f"pointer hidden at the clicks: {hidden}")
    expect(all(hidden), f"the page did not hide the pointer at every tick: {hidden}")
    # The page tells of a dismissal a moment after the click.
    desktop.wait_until("the page to tell of the prompts the clicks dismissed", lambda: all(
        gone is not None for shown, gone in run.player.prompts(dismissed)
        if shown < clicks[-1][0]), 3)
    prompts = run.player.prompts(since=dismissed)
    print("clicks and prompts (shown-dismissed), s after the notice: "
          + " ".join(f"{click[0] - dismissed:.3f}" for click in clicks) + "; "
          + " ".join(f"{shown - dismissed:.3f}-"
                     + ("open" if gone is None else f"{gone - dismissed:.3f}")
                     for shown, gone in prompts))
    answered = [p for p in prompts if p[0] < clicks[-1][0]]
    expect(len(answered) >= 2, f"only {len(answered)} prompts came while the program clicked")
    for shown, gone in answered:
        # One that came before the clicks began waits for the first.
        waited = gone - max(shown, clicks[0][0] - LATE)
        expect(waited <= PERIOD + LATE,
               f"a prompt shown at {shown:.3f} was not dismissed by the next click")
    expect_cues(run, ["act"])
    time.sleep(0.5)
    moved = time.monotonic()
    point = run.bed.click_point()
    run.user.move(point[0] + 1, point[1])
    farewell = farewell_at_next_tick(run, clicks, "a one-pixel move")
    expect(not run.player.buttons(since=moved),
           f"clicks after the pointer moved: {run.player.buttons(since=moved)}")
    end_after_farewell(run, farewell)


def _new_user(bed):
    try:
        return bed.new_user()
    except Failure:
        return None


def expect_refusal(done, name, sentence):
    print(f"{name}: exit code {done['code']}, standard error {done['stderr']!r}")
    expect(done["code"] == 1, f"{name}: exit code {done['code']}, expected 1")
    expect_own_message(done["stderr"], name)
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
            code = desktop.wait_for_exit(process, 15, "the program to end after its box")
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        stderr.seek(0)
        return {"code": code, "stderr": stderr.read(), "box": box is not True}


def refused_without_mutter(args, work, processes):
    """A Wayland session whose bus has no mutter interfaces, no bus at all, or a bus that does
    not answer: the program refuses with a box and the sentence on standard error, exit code 1,
    the pointer unmoved."""
    bed = GnomeSession(processes, work, mutter=False, pipewire=False)
    xvfb = desktop.Xvfb(processes, 1280, 800, log=subprocess.DEVNULL, bus=False)
    desktop.move_pointer(xvfb.display, 10, 10)
    # The bed's bus, which has no mutter on it, and an X server that stands for Xwayland.
    env = dict(bed.env, DISPLAY=xvfb.display, WAYLAND_DISPLAY="wayland-0",
               XDG_SESSION_TYPE="wayland")
    env.pop("XAUTHORITY", None)
    sentence = sessions_it_works_in(args.verrimot)
    silent = f"@verrimot-silent-bus-{os.getpid()}"
    cases = [
        ("a session bus without mutter", env),
        ("no session bus at all", dict(env, DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent")),
        # It accepts the connection and never answers: the program gives up on it after its
        # 5 s and refuses, instead of hanging before anything shows.
        ("a session bus that never answers",
         dict(env, DBUS_SESSION_BUS_ADDRESS=f"unix:abstract={silent[1:]}")),
    ]
    with desktop.SilentListener(silent):
        for name, case_env in cases:
            done = run_until_box([args.verrimot], case_env)
            expect_refusal(done, name, sentence)
            expect(done["box"], f"{name}: no box showed")
            expect(desktop.pointer_position(xvfb.display) == (10, 10),
                   f"{name}: the pointer moved")


def no_session_manager(args, work, processes):
    """PipeWire runs, but no session manager (WirePlumber ended with the session's start): nothing
    can link the screen casts, and the program says so in its error box, within the few seconds
    it gives a session manager that is starting too, before anything moves, with exit code 1."""
    bed = GnomeSession(processes, work)
    processes.stop(bed.wireplumber)
    started = time.monotonic()
    done = run_until_box([args.verrimot], bed.env, timeout=30)
    print(f"the error box {time.monotonic() - started:.1f} s after the start")
    expect_refusal(done, "no session manager",
                   "no session manager (such as WirePlumber) runs with PipeWire")
    expect(done["box"], "no error box showed")


def no_pipewire(args, work, processes):
    """mutter answers but PipeWire does not run, so the screen cast cannot start: a clear
    error box before anything moves or clicks, and exit code 1; no notification, since the box
    shows it."""
    bed = GnomeSession(processes, work, pipewire=False)
    notifications = NotificationServer(processes, bed.env, work)
    done = run_until_box([args.verrimot], bed.env)
    expect_refusal(done, "no PipeWire", "Verrimot cannot use GNOME's remote desktop: ")
    expect(done["box"], "no error box showed")
    notifications.expect_none("GNOME's remote desktop that cannot be opened")


def without_xwayland(args, work, processes):
    """GNOME started with --no-x11: GNOME's session without Xwayland, where no box can show.
    The program says that its boxes need Xwayland, which the session does not run, and how
    GNOME runs it, on standard error and in a desktop notification, which GNOME Shell's own
    server takes, and ends with exit code 1; with a notification server that hangs, it still
    ends, in its time. That server is had on bare mutter: GNOME Shell's lets no other take its
    name."""
    bed = GnomeSession(processes, work, xwayland=False)
    said = wayland_session.told_without_a_box(processes, args, work, bed, "GNOME --no-x11")
    want = no_xwayland("gnome", "DISPLAY is not set")
    expect(said == want + "\n", f"standard error {said!r}, expected {want!r}")
    bare = os.path.join(work, "bare-mutter")
    os.makedirs(bare)
    wayland_session.told_though_notifications_hang(
        processes, args, bare, GnomeSession(processes, bare, xwayland=False, shell=False), said)


def sound_no_output(run):
    """PipeWire, ALSA's default device, with no output (sound_faults.py): it takes the cues and
    never plays them. Twice: the farewell dismissed by a click on its OK button, then by
    Return. The clicks, the farewell and the end on time (exit code 0 1.5 s after the
    dismissal, within a second more), and no click after the move."""
    for by in ("key", "click"):
        print(f"--- the farewell dismissed by {by} ---")
        if run.player is not None:  # the last run's video closed, as the user starts anew
            run.processes.stop(run.player.process)
            run.player = None
        run.boxes_seen.clear()  # a new client may get the window ids of one that has gone
        clicks, moved = two_clicks(run)
        point = run.bed.click_point()
        run.user.move(point[0] + 1, point[1])
        farewell = farewell_at_next_tick(run, clicks, "the pointer moved")
        end_after_farewell(run, farewell, cues=(), late=1.0, by=by)
        expect(not run.player.buttons(since=moved),
               f"clicks after the pointer moved: {run.player.buttons(since=moved)}")


def dismiss_with_keys(run, box):
    """Return pressed in the box through Xwayland's XTest, for when the user's remote-desktop
    session cannot be had (it needs the bus)."""
    run.bed.tool("xdotool", "windowfocus", "--sync", str(box))
    run.bed.tool("xdotool", "key", "Return")
    desktop.wait_until("the box to close on Return", lambda: not run.bed.window_shown(box), 5)


def bus_killed(run):
    """The session bus dies while the program clicks (wayland_session.session_bus_killed)."""
    wayland_session.session_bus_killed(run, dismiss_with_keys)


def second_start(run):
    """Verrimot started again while it runs (wayland_session.second_start): no second start
    opens a remote-desktop session of mutter's, and the first one's goes on."""
    wayland_session.second_start(run, run.bed.remote_desktop_sessions)


def signals(run):
    """An ending signal with the notice open and one while watching: the program ends killed
    by the signal, and mutter holds no remote-desktop session of the program's any more (the
    user's own is the one left)."""
    users = run.bed.remote_desktop_sessions()

    def program_has_one():
        held = run.bed.remote_desktop_sessions()
        print(f"mutter's remote-desktop sessions: {held}, the user's {users}")
        expect(len(held) == len(users) + 1, "the program holds no remote-desktop session")

    for phase, number in (("the notice open", signal.SIGHUP),
                          ("watching, between two ticks", signal.SIGTERM)):
        program_run.signal_in_phase(run, phase, number, before=program_has_one)
        desktop.wait_until(f"mutter to end the program's session after {number}",
                           lambda: run.bed.remote_desktop_sessions() == users, 5)


# mutter's first release with xwayland-native-scaling; elsewhere its scenarios are skipped.
NATIVE_SCALING_SINCE = 47


def mutter_major():
    out = subprocess.run(["mutter", "--version"], capture_output=True, text=True,
                         timeout=desktop.TOOL_TIMEOUT).stdout
    return int(out.split()[1].split(".")[0])


SCENARIOS = {
    "session": (session, {}),
    "session-bus-killed": (bus_killed, {}),
    "remote-desktop-ended": (remote_desktop_ended, {}),
    "overview-at-start": (overview_at_start, {}),
    "other-cast-open": (other_cast_open, {"animated_player": True}),
    "session-manager-slow": (session_manager_slow, {}),
    "signals": (signals, {}),
    "second-start": (second_start, {}),
    "left-handed": (left_handed,
                    {"settings": [("org.gnome.desktop.peripherals.mouse left-handed", "true")]}),
    "session-closed": (session_closed, {}),
    "sound-no-output": (sound_no_output, {"sound_output": False}),
    "move-in-the-click": (move_in_the_click, {"animated_player": True}),
    "other-monitor": (other_monitor, {"monitors": ((1280, 800), (1024, 768)),
                                      "animated_player": True}),
    "primary-switched": (primary_switched, {"monitors": ((1280, 800), (1024, 768)),
                                            "animated_player": True}),
    "primary-turned-off": (primary_turned_off, {"monitors": ((1280, 800), (1024, 768)),
                                                "animated_player": True}),
    # The primary monitor on the right: the clicks land on its click point.
    "primary-right": (primary_right, {"monitors": ((1024, 768), (1280, 800)), "primary": 1,
                                      "animated_player": True}),
    # The issue's machine: a 1920x1080 monitor, the video full screen in Firefox.
    "firefox-hides-the-pointer": (firefox_hides_the_pointer, {"monitors": ((1920, 1080),)}),
    # A high-density laptop screen at 200 %, in mutter's default (physical) layout.
    "scaled-200": (scaled, {"monitors": ((2560, 1600),), "scale": 2.0}),
    # Fractional scales, in the logical layout that Settings' fractional scaling switch gives.
    "scaled-150": (scaled, {"monitors": ((1920, 1200),), "scale": 1.5, "fractional": True}),
    "scaled-125": (scaled, {"monitors": ((1920, 1080),), "scale": 1.25, "fractional": True}),
    "scaled-125-native": (scaled_natively, {"monitors": ((1920, 1200),), "scale": 1.25,
                                            "fractional": True, "native": True}),
    "scale-changes": (scale_changes,
                      {"monitors": ((1920, 1200),), "scale": 1.5, "fractional": True}),
}
OTHERS = {"refused-without-mutter": refused_without_mutter, "no-pipewire": no_pipewire,
          "no-session-manager": no_session_manager, "no-xwayland": without_xwayland}


def first_click_near(wanted):
    def scenario(run):
        """The first click at the scale mutter offers nearest to the one wanted
        (wayland_session.first_click)."""
        offered = run.bed.offered_scales()
        scale = min(offered, key=lambda s: abs(s - wanted))
        print(f"mutter offers the scales {[round(s, 4) for s in offered]}; the nearest to "
              f"{wanted:g}: {scale:.4f}")
        run.bed.set_scale(scale)
        # mutter ends every screen cast of the monitor on the change, the user's too.
        run.user.close()
        run.user = desktop.wait_until("a new session for the user", lambda: _new_user(run.bed),
                                      30)
        wayland_session.first_click(run)
    return scenario


def scenario_named(name):
    """The scenario and its bed's options: one of SCENARIOS, or
    first-click-WIDTHxHEIGHT-SCALE[-native], the first click at that resolution and at the scale
    mutter offers nearest to that one (its offers differ from release to release), in the
    logical layout that fractional scales need (with Xwayland's native scaling): the CTest rows;
    tools/scale_sweep.py goes through every scale mutter offers."""
    if name in SCENARIOS:
        return SCENARIOS[name]
    row = wayland_session.parse_scale_row(name, "first-click")
    if row is None:
        raise Failure(f"no scenario {name}")
    size, scale, native = row
    return first_click_near(scale), {"monitors": (size,), "fractional": True, "native": native}


# The CTest rows: every scenario, and the first click at the scales mutter offers nearest to 125,
# 175 and 225 % for a 2560x1440 and a 3840x2160 monitor (mutter 43 rounds 175 % to 1.7582 and
# 1.7518, 225 % to 2.2018; mutter 51 offers 1.6667 and 2 or 2.5 there), with and without
# Xwayland's native scaling: tools/scale_sweep.py goes through all of them. A session takes
# about 25 s. The sessions whose video plays (Firefox's, and the player that repaints as a video
# does) run alone: mutter composes and casts every frame in software, and two of them side by
# side on two cores made the casts so late that a farewell due at the next tick came 0.5 to 1.5
# s after it, and a first click 1.3 s late (gnome.primary-right, other-monitor,
# primary-switched, beside Firefox or another playing video: 6 failures in 10 runs).
TABLE = suite.rows(*SCENARIOS, *OTHERS,
                   "first-click-2560x1440-125", "first-click-2560x1440-175",
                   "first-click-3840x2160-175", "first-click-3840x2160-225",
                   "first-click-2560x1440-175-native", "first-click-3840x2160-225-native",
                   alone={"firefox-hides-the-pointer",
                          *(name for name, (_, bed) in SCENARIOS.items()
                            if bed.get("animated_player"))})


def run(args, work, processes):
    if args.scenario in OTHERS:
        OTHERS[args.scenario](args, work, processes)
        return
    scenario, bed_options = scenario_named(args.scenario)
    if bed_options.get("native") and mutter_major() < NATIVE_SCALING_SINCE:
        raise suite.Skipped(f"mutter {mutter_major()} has no xwayland-native-scaling (it came "
                            f"with mutter {NATIVE_SCALING_SINCE}; Debian 13's mutter 48 has it)")
    bed = GnomeSession(processes, work, **bed_options)
    run_scenario(processes, args, work, bed, scenario, args.scenario)


if __name__ == "__main__":
    suite.main(__doc__, TABLE, run, ("--verrimot", "--resources", "--artifacts"),
               prefix="verrimot-gnome-", suite="gnome")
