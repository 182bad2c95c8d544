"""End-to-end scenarios of verrimot in X11 sessions, each on an X11 desktop of its own
(x11_bed.py: an Xvfb, or Xorg's dummy driver for a layout of monitors, with its bus, PipeWire
and the XInput listener, and a window manager where a scenario asks for one).

    PYTHONPATH=tests/harness x11_suite.py SCENARIO --verrimot PATH --listener PATH --player PATH
                                           --monitor-tool PATH --stop-after-press PATH
                                           --faulty-sound-device PATH --resources DIR
                                           --artifacts DIR

The program's clicks are XTest events that reach the X server, so xi_listener logs every
button and key press and release there with the time it arrived; the boxes are found by their
title and dismissed with Return; the cues go to ALSA's default device, PipeWire, as on Debian's
desktops, which plays them to an output whose monitor is recorded (pipewire_sound.py). The
scenarios under a window manager (xfwm4, openbox) run as a user's desktop does: a full-screen
window stands for the video (the test player, which logs the buttons it receives after the
pointer mapping), the boxes must come up centred and on top of it with the keyboard focus, and
they are dismissed by a plain key press. Times are CLOCK_MONOTONIC seconds, the clock the
program's pauses run on.
On a failure the screen and the logs are saved under the artifacts folder, and the logs and the
program's standard error are printed.
"""

import os
import signal
import subprocess
import time

import desktop
import suite
import sound_faults
import x11_bed
from checks import (LATE, PERIOD_SLACK, WAIT, end_after_farewell, expect_about, expect_cues,
                    expect_nothing_written, expect_own_message)
from desktop import Failure, expect
from program_run import PHASES, SecondStart, signal_in_phase
from sound_faults import SoundFault
from timeline import (FIRST_TICK, PERIOD, POINTER_PLACED, TITLE,
                      sessions_it_works_in)

TICKS = 10  # how many clicks a full session watches

# The drift bound is the behaviour itself: tick k is due at start + k periods, however late an
# earlier tick was delivered.
DRIFT = 0.02  # how far the last ticks may drift from their due times


def wayland_refusal(verrimot):
    """What the program says, in its box and on standard error, when it refuses a Wayland
    session; the sessions it works in are named as its --help names them."""
    return ("Verrimot cannot work in this Wayland session: there it can neither move the pointer "
            f"nor click, nor see where the pointer is. {sessions_it_works_in(verrimot)}: log "
            "out, choose an X11 session (named \"on Xorg\" or \"(X11)\"), GNOME, Plasma or a "
            "wlroots session such as Sway or labwc on the login screen, and start Verrimot "
            "again.")


# ... and on an X server without XTest.
NO_XTEST = ("Verrimot cannot click on this X display: its X server has no XTest extension, "
            "through which programs press the mouse buttons.")


# --- one run of the program -----------------------------------------------------------------


class X11Run(x11_bed.X11Run):
    """The program on an X11 bed of the given size (x11_bed.X11Bed), with the sound sound says:
    "pipewire", as a Debian desktop has it; "missing", a HOME in which ALSA has no device at
    all; or one of sound_faults.FAULTS, set up for each run of the program by its scenario
    (.fault). With a window manager, it manages the screen and the test player shows full
    screen before the program starts (unless player is False), and each box must open on top
    of it, centred and with the focus."""

    def __init__(self, processes, args, work, width, height, sound="pipewire",
                 window_manager=None, xtest=True, layout=None, player=True, dpi=None):
        bed = x11_bed.X11Bed(processes, work, width, height, args.listener, layout=layout,
                             xtest=xtest, sound=sound not in sound_faults.FAULTS, dpi=dpi,
                             window_manager=window_manager)
        if window_manager and player:
            bed.start_test_player(args.player)
        super().__init__(processes, args, work, bed,
                         placed=expect_on_top_centred_focused if window_manager else None)
        if sound == "missing":
            desktop.alsa_silent_home(self.folders.home)
        self.fault = None
        if sound in sound_faults.FAULTS:
            self.fault = SoundFault(sound, self.sound, self.folders.home,
                                    args.faulty_sound_device, work)


# --- checks ---------------------------------------------------------------------------------


def expect_program_icon(run, window):
    """The box carries the program's icon, pixel for pixel as ImageMagick reads the .ico."""
    shown = subprocess.run(
        ["xprop", "-display", run.display, "-id", str(window),
         "-f", "_NET_WM_ICON", "32c", "=$0+", "_NET_WM_ICON"],
        capture_output=True, text=True, timeout=desktop.TOOL_TIMEOUT).stdout
    expect("=" in shown, f"the box has no icon: {shown.strip()!r}")
    values = [int(v) for v in shown.split("=", 1)[1].split(",")]
    expect(values[:2] == [16, 16], f"the box's icon is {values[0]} x {values[1]}, not 16 x 16")
    rgba = subprocess.run(
        ["convert", os.path.join(run.args.resources, "verrimot.ico"), "-depth", "8", "rgba:-"],
        capture_output=True, timeout=desktop.TOOL_TIMEOUT, check=True).stdout
    expect(len(values) - 2 == len(rgba) // 4, "the box's icon and the .ico differ in size")
    for i, argb in enumerate(values[2:]):
        r, g, b, a = rgba[4 * i:4 * i + 4]
        want = a << 24 | r << 16 | g << 8 | b
        # A wholly transparent pixel has no colour worth comparing.
        if (argb if a else argb >> 24) != (want if a else 0):
            raise Failure(f"icon pixel {i % 16},{i // 16} is {argb:08x}; the .ico has {want:08x}")


def expect_on_top_centred_focused(run, window, what):
    """Under a window manager: the box is the topmost client, above the full-screen player
    where there is one, centred on the primary monitor (to within its frame: a window manager may put the frame or
    the box itself where the program asked), and has the keyboard focus."""
    if run.player is not None:  # alone on the screen, a box has nothing to be above
        desktop.wait_until(f"{what} to be on top",
                           lambda: desktop.stacking_order(run.display)[-1:] == [window], 15)
        stacking = desktop.stacking_order(run.display)
        expect(run.player_window in stacking[:-1],
               f"{what}: the full-screen player is not below the box: {stacking}")
    x, y, width, height = desktop.window_geometry(run.display, window)
    left, right, top, bottom = desktop.frame_extents(run.display, window)
    mx, my, mw, mh = run.monitor
    off_x = (x + width / 2) - (mx + mw / 2)
    off_y = (y + height / 2) - (my + mh / 2)
    print(f"{what}: {width} x {height} at {x},{y}, {off_x:+.1f},{off_y:+.1f} px from the "
          f"monitor's centre (frame {left},{right},{top},{bottom})")
    expect(abs(off_x) <= max(left, right) + 1 and abs(off_y) <= max(top, bottom) + 1,
           f"{what} is not centred on the monitor: {off_x:+.1f},{off_y:+.1f} px off")
    expect_on_monitor(run, window, what)
    desktop.wait_until(f"{what} to have the keyboard focus",
                       lambda: desktop.focused_window(run.display) == window, 15)


def expect_on_monitor(run, window, what):
    """The whole box, its window manager's frame and its button included, lies on the
    program's monitor."""
    x, y, width, height = desktop.window_geometry(run.display, window)
    left, right, top, bottom = desktop.frame_extents(run.display, window)
    mx, my, mw, mh = run.monitor
    expect(mx <= x - left and x + width + right <= mx + mw and my <= y - top
           and y + height + bottom <= my + mh,
           f"{what} ({width} x {height} at {x},{y}, frame {left},{right},{top},{bottom}) is not "
           f"wholly on the monitor {run.monitor}")


def expect_player_saw(run, pairs, point, since=float("-inf")):
    """The full-screen window received each click the server saw (since then), as a primary
    click at point."""
    # The server hands each event to the player and the listener alike, in whichever order.
    desktop.wait_until(f"the player to receive {len(pairs)} clicks",
                       lambda: len(run.clicks(since, seen_by=run.player)) >= len(pairs), 15)
    received = run.clicks(since, seen_by=run.player)
    expect(len(received) == len(pairs),
           f"the player received {len(received)} clicks, the server saw {len(pairs)}")
    expect_clicks_at(received, point)


def expect_clicks_at(pairs, point):
    for press, release in pairs:
        expect(press.position == point and release.position == point,
               f"a click landed at {press.position}/{release.position}, not at {point}")


def expect_tick_times(presses, dismissed):
    """The first tick 8.5 s after the notice, then one every period without drift."""
    expect_about("first tick after the notice was dismissed", presses[0].time - dismissed,
                 FIRST_TICK)
    gaps = [b.time - a.time for a, b in zip(presses, presses[1:])]
    print("gaps between ticks (s): " + " ".join(f"{g:.3f}" for g in gaps))
    for k, gap in enumerate(gaps, start=2):
        expect(abs(gap - PERIOD) <= PERIOD_SLACK, f"tick {k} came {gap:.3f} s after tick {k - 1}")
    # Each tick less k periods: the same for every tick of a drift-free timer, the smallest
    # being the least delayed delivery.
    offsets = [p.time - k * PERIOD for k, p in enumerate(presses)]
    lateness = [o - min(offsets) for o in offsets]
    print("lateness of each tick against the least late (ms): "
          + " ".join(f"{1000 * d:.1f}" for d in lateness))
    # A drift carries every later tick with it; a delivery that a busy machine delays (the
    # program, the server or the listener waiting for a processor) delays one. So the last
    # ticks' least lateness is the drift, whatever else the machine is doing.
    drift = min(lateness[-3:])
    expect(drift <= DRIFT, f"ticks {len(presses) - 2} to {len(presses)} all came at least "
           f"{1000 * drift:.1f} ms after their due times: the ticks drift")


def expect_train(run, ticks, dismissed, point):
    """The clicks since the start, once there are ticks of them: a train of that many, no more,
    at point, the first 8.5 s after the notice was dismissed and one a period after it without
    drift, each received by the full-screen player where there is one. Returns them."""
    run.listener.wait_for(f"{ticks} clicks", ticks, "release", dismissed,
                          FIRST_TICK + (ticks - 1) * PERIOD + WAIT)
    pairs = run.clicks()
    expect(len(pairs) == ticks, f"expected {ticks} clicks by now, saw {pairs}")
    expect_clicks_at(pairs, point)
    expect_tick_times([press for press, _ in pairs], dismissed)
    if run.player:
        expect_player_saw(run, pairs, point)
    return pairs


# --- the parts of a session -----------------------------------------------------------------


def start_to_click_point(run, monitor, **environment):
    """From the start to the pointer on the click point of monitor (x, y, width, height);
    moves meanwhile have no effect. Returns (when the notice was dismissed, the click point
    in root-window pixels)."""
    left, top, width, height = monitor
    run.start(**environment)
    notice, _ = run.wait_for_box("the start-up notice", 30)
    expect_program_icon(run, notice)
    # The program waits for the user: a move now is no deactivation, nor one in the pause.
    desktop.move_pointer(run.display, 10, 10)
    dismissed = run.dismiss(notice, "the start-up notice")
    desktop.move_pointer(run.display, left + width - 1, top + height - 1)
    x, y = desktop.click_point(width, height)
    point = (left + x, top + y)
    placed = run.wait_for_pointer(point, POINTER_PLACED + WAIT,
                                  f"the pointer to jump to {point}")
    expect_about("pointer placed after the notice was dismissed", placed - dismissed,
                 POINTER_PLACED)
    return dismissed, point


def move_off(run, point, step):
    """Moves the pointer by step from point, well after the last click and well before the
    next tick, as a user would; returns when."""
    time.sleep(0.5)
    moved = time.monotonic()
    desktop.move_pointer(run.display, point[0] + step[0], point[1] + step[1])
    return moved


def short_watch(run, dismissed, point, cues):
    """Two clicks at point, a one-pixel move, the farewell at the next tick, the end."""
    run.listener.wait_for("two clicks", 2, "release", dismissed, FIRST_TICK + PERIOD + WAIT)
    expect_clicks_at(run.clicks(), point)
    if run.player:
        expect_player_saw(run, run.clicks(), point)
    moved = move_off(run, point, (1, 0))
    farewell, _ = run.wait_for_box("the farewell box after the pointer moved",
                                   PERIOD + WAIT)
    end_after_farewell(run, farewell, cues)
    expect(not run.clicks(since=moved), f"clicks after the pointer moved: {run.clicks(moved)}")


# --- scenarios ------------------------------------------------------------------------------


def session(run, width, height, step):
    """A whole session: notice, click point, ticks without drift, a one-pixel move that the
    next tick notices without clicking, farewell, deactivation cue, the end with code 0; and
    not a file written all the while."""
    before = run.folders.listing()
    dismissed, point = start_to_click_point(run, (0, 0, width, height))
    pairs = expect_train(run, TICKS, dismissed, point)
    expect_cues(run, ["act"])
    moved = move_off(run, point, step)
    farewell, shown = run.wait_for_box("the farewell box after the pointer moved",
                                       PERIOD + WAIT)
    expect_about("farewell after the last click (at the next tick)",
                 shown - pairs[-1][0].time, PERIOD)
    end_after_farewell(run, farewell)
    expect_nothing_written(run.folders, before, "the session")
    expect(not run.clicks(since=moved), f"clicks after the pointer moved: {run.clicks(moved)}")
    if run.player:
        late = run.clicks(since=moved, seen_by=run.player)
        expect(not late, f"the player received clicks after the pointer moved: {late}")


def window_manager_busy(run, width, height):
    """The start-up notice opens while xfwm4 is busy (stopped here), after the focus changed
    without an event the window manager saw. xfwm4 dates the focus it gives a new window, and a
    request for it that names no time, with the last event it saw: here one from before that
    change, and the server ignores a focus change dated before the last one. The notice, which
    Return dismisses, must have the focus all the same: once, in CI, it did not, when it opened
    just after xfwm4 started and xfwm4's last event was a millisecond older than the focus it
    had just given its own window. The watch then goes on as usual."""
    process = run.manager.process
    process.send_signal(signal.SIGSTOP)
    try:
        # A later millisecond than every event already queued for the window manager.
        time.sleep(0.05)
        # The focus set again on the player, which has it, as a client may do for its own
        # window: the server dates the focus anew and tells nobody.
        desktop.xdotool(run.display, "windowfocus", str(run.player_window))
        run.start()
        desktop.wait_until("the notice's window to be made",
                           lambda: desktop.find_windows(run.display, TITLE, mapped=False), 15)
        # Its requests to the window manager go out meanwhile; none is answered yet.
        time.sleep(0.5)
    finally:
        process.send_signal(signal.SIGCONT)
    notice, _ = run.wait_for_box("the start-up notice", 15)
    dismissed = run.dismiss(notice, "the start-up notice")
    point = desktop.click_point(width, height)
    run.wait_for_pointer(point, POINTER_PLACED + WAIT, f"the pointer to jump to {point}")
    short_watch(run, dismissed, point, cues=("act", "deac"))


def left_handed(run, width, height):
    """A left-handed mouse (the desktop's setting swaps the pointer mapping, as xmodmap does):
    the program's clicks must still be primary clicks where the player receives them. The
    server sees physical button 3 pressed; the player, after the mapping, button 1."""
    desktop.run_tool(run.display, ["xmodmap", "-e", "pointer = 3 2 1"])
    run.physical_button = 3
    dismissed, point = start_to_click_point(run, (0, 0, width, height))
    short_watch(run, dismissed, point, cues=("act", "deac"))


def wayland_refused(run, width, height):
    """In a Wayland session (DISPLAY points at Xwayland there) the program refuses before the
    notice: its error box and standard error say why and how to get an X11 session, and it
    ends with exit code 1 without having moved the pointer or clicked. Each sign on its own;
    the Xwayland server's own signs are unit-tested (desktop_rules_test). The session's bus has
    no GNOME on it, as the bus of a Wayland session of another desktop has none. A start that
    can run, made while a refusal shows, runs: the refusal is no Verrimot running."""
    cases = [
        ("WAYLAND_DISPLAY set", {"WAYLAND_DISPLAY": "wayland-0", "XDG_SESSION_TYPE": "x11"}),
        ("XDG_SESSION_TYPE wayland", {"WAYLAND_DISPLAY": "", "XDG_SESSION_TYPE": "wayland"}),
    ]
    desktop.move_pointer(run.display, 10, 10)
    for name, environment in cases:
        run.start(**environment)
        box, _ = run.wait_for_box(f"{name}: the refusal box", 30)
        expect_program_icon(run, box)
        expect(run.process.poll() is None, f"{name}: the program ended before the box closed")
        if environment is cases[0][1]:
            expect_runs_beside_a_refusal(run, name)
        run.dismiss(box, f"{name}: the refusal box")
        code, _ = run.wait_for_end(15, f"{name}: the program to end after the refusal")
        print(f"{name}: exit code {code}")
        expect(code == 1, f"{name}: exit code {code}, expected 1")
        expect(run.stderr() == wayland_refusal(run.args.verrimot) + "\n",
               f"{name}: standard error {run.stderr()!r}, expected the refusal")
        expect(desktop.pointer_position(run.display) == (10, 10), f"{name}: the pointer moved")
        expect(not run.clicks(), f"{name}: the program clicked: {run.clicks()}")
        expect_cues(run, [])


def expect_runs_beside_a_refusal(run, name):
    """A start made while a refused one shows why is not told that Verrimot runs: the refused
    one let its claim on the desktop go. It shows its notice and, that dismissed, goes on into
    its pause, where SIGTERM ends it before it moves anything."""
    other = run.start_another(os.path.join(run.work, "stderr-beside.txt"))
    box, _ = run.wait_for_box(f"{name}: the notice of a start beside the refusal", 30, others=1)
    owner = desktop.window_property(run.display, box, "_NET_WM_PID")
    expect(owner == str(other.pid), f"{name}: the new box is process {owner}'s, not the start "
           f"beside the refusal's ({other.pid})")
    desktop.dismiss_window(run.display, box)
    desktop.wait_for_window_gone(run.display, box, 15, f"{name}: the notice to close on Return")
    run.boxes_seen.remove(box)
    # A start told that Verrimot runs would end at once.
    time.sleep(1)
    expect(other.poll() is None, f"{name}: the start beside the refusal ended with exit code "
           f"{other.returncode} after its box: it was told that Verrimot runs")
    other.terminate()
    code = desktop.wait_for_exit(other, 5, f"{name}: the start beside the refusal to end")
    expect(code == -signal.SIGTERM, f"{name}: exit status {code}, expected {-signal.SIGTERM}")


def no_xtest(run, width, height):
    """An X server without the XTest extension, through which programs press the mouse buttons:
    every click would be lost without a word, so the program refuses before the notice, with
    the reason in its error box and on standard error, and exit code 1, having moved nothing.
    (The box is dismissed with a Return sent to it, as XTest keys cannot be had here either.)"""
    desktop.move_pointer(run.display, 10, 10)
    run.start()
    box, _ = run.wait_for_box("the refusal box", 30)
    expect_program_icon(run, box)
    # Sent to the box (XSendEvent): it closes on the press, so xdotool's release finds no window
    # and fails; the box's going is the check.
    desktop.xdotool(run.display, "key", "--window", str(box), "Return", check=False)
    desktop.wait_for_window_gone(run.display, box, 15, "the refusal box to close on Return")
    code, _ = run.wait_for_end(15, "the program to end after the refusal")
    print(f"exit code {code}, standard error {run.stderr()!r}")
    expect(code == 1, f"exit code {code}, expected 1")
    expect(run.stderr() == NO_XTEST + "\n", f"standard error {run.stderr()!r}, expected the refusal")
    expect(desktop.pointer_position(run.display) == (10, 10), "the pointer moved")
    expect_cues(run, [])


def farewell_held_open(run, width, height):
    """A move before the first tick: that tick deactivates without a click, and while the
    farewell stays open nothing clicks, nothing more plays and the process stays."""
    dismissed, point = start_to_click_point(run, (0, 0, width, height))
    desktop.move_pointer(run.display, point[0], point[1] + 1)
    farewell, shown = run.wait_for_box("the farewell box at the first tick", FIRST_TICK + WAIT)
    expect_about("farewell after the notice was dismissed (at the first tick)",
                 shown - dismissed, FIRST_TICK)
    held_until = time.monotonic() + 3 * PERIOD
    while time.monotonic() < held_until:
        expect(run.process.poll() is None, "the program ended while the farewell was open")
        expect(desktop.window_shown(run.display, farewell), "the farewell box closed by itself")
        time.sleep(0.1)
    expect_cues(run, ["act"])  # the deactivation cue comes only after the box
    end_after_farewell(run, farewell)
    expect(not run.clicks(), f"the program clicked: {run.clicks()}")


def no_sound_device(run, width, height):
    """With no usable sound device the cues are silent and nothing else changes: the clicks,
    the farewell, the end with exit code 0, and not a word on standard error."""
    dismissed, point = start_to_click_point(run, (0, 0, width, height))
    short_watch(run, dismissed, point, cues=())


def sound_fault(run, width, height):
    """A whole session with a sound device that misbehaves (sound_faults.py: the scenario's
    name says which), twice: the farewell dismissed by Return, then by a click on its OK
    button. The pointer placed, the clicks and the farewell on time, the end with code 0 1.5 s
    after the dismissal (within a second more), nothing on standard error, and no click of the
    program's after the move; the device met."""
    for by in ("key", "click"):
        print(f"--- the farewell dismissed by {by} ---")
        run.fault.start()
        dismissed, point = start_to_click_point(run, (0, 0, width, height))
        run.fault.while_cue_plays(desktop.wav_data(os.path.join(run.args.resources, "act.wav")))
        run.listener.wait_for("two clicks", 2, "release", dismissed, FIRST_TICK + PERIOD + WAIT)
        pairs = run.clicks(since=dismissed)
        expect_clicks_at(pairs, point)
        expect_tick_times([press for press, _ in pairs], dismissed)
        expect_player_saw(run, run.clicks(since=dismissed), point, since=dismissed)
        moved = move_off(run, point, (1, 0))
        farewell, shown = run.wait_for_box("the farewell box after the pointer moved",
                                           PERIOD + WAIT)
        expect_about("farewell after the last click (at the next tick)",
                     shown - pairs[-1][0].time, PERIOD)
        end_after_farewell(run, farewell, cues=(), late=1.0, by=by)
        after = run.clicks(since=moved)
        # The user's own click on the OK button is the one press after the move.
        expect(len(after) == (by == "click"), f"clicks after the pointer moved: {after}")
        run.fault.expect_met()


def primary_monitor_away_from_origin(run, width, height):
    """A primary monitor that does not start at the root window's origin (as with a second
    monitor left of and above it): the click point lies on that monitor, and the pointer read
    back there is the point the program placed, so the ticks click instead of deactivating."""
    monitor = (500, 300, 1366, 768)
    subprocess.run([run.args.monitor_tool, "{2}x{3}+{0}+{1}".format(*monitor)], env=run.env,
                   check=True, timeout=desktop.TOOL_TIMEOUT)
    dismissed, point = start_to_click_point(run, monitor)
    short_watch(run, dismissed, point, cues=("act", "deac"))


def primary_monitor_moves(run, width, height):
    """The primary monitor moves away from the root window's origin during the watch (a
    second monitor plugged in left of and above it), the pointer staying where it is: the
    program's pointer position is on the primary monitor, so the next tick reads a position
    other than the click point and deactivates without a click. A program that kept the
    monitor's old place would go on clicking."""
    dismissed, point = start_to_click_point(run, (0, 0, width, height))
    run.listener.wait_for("two clicks", 2, "release", dismissed, FIRST_TICK + PERIOD + WAIT)
    expect_clicks_at(run.clicks(), point)
    time.sleep(0.5)
    moved = time.monotonic()
    subprocess.run([run.args.monitor_tool, f"{width - 200}x{height - 100}+200+100"],
                   env=run.env, check=True, timeout=desktop.TOOL_TIMEOUT)
    expect(desktop.pointer_position(run.display) == point, "the pointer moved with the monitor")
    farewell, shown = run.wait_for_box("the farewell box after the monitor moved",
                                       PERIOD + WAIT)
    expect((shown - moved).after <= PERIOD + LATE, f"the farewell came {shown - moved} after "
           "the monitor moved, later than the next tick")
    end_after_farewell(run, farewell)
    expect(not run.clicks(since=moved), f"clicks after the monitor moved: {run.clicks(moved)}")


def layout(run, width, height, outputs, primary, change=None):
    """A desktop with real RandR outputs (Xorg's dummy driver), laid out as a display settings
    tool does. The program clicks on the click point of its monitor: the primary one, or with
    none marked, the one at the origin (as Windows, and the Windows build under Wine, have it);
    the boxes are centred on it and wholly on it. A change of that monitor while clicking (its
    size, its place, another one made primary) ends the watch at the next tick, without a click
    at the old point, the farewell on the primary monitor of that moment."""
    dismissed, point = start_to_click_point(run, run.monitor)
    if change is None:
        short_watch(run, dismissed, point, cues=("act", "deac"))
        return
    run.listener.wait_for("two clicks", 2, "release", dismissed, FIRST_TICK + PERIOD + LATE + 2)
    expect_clicks_at(run.clicks(), point)
    time.sleep(0.5)
    changed = time.monotonic()
    run.bed.set_layout(*change)
    farewell, shown = run.wait_for_box("the farewell box after the layout changed",
                                       PERIOD + WAIT)
    expect((shown - changed).after <= PERIOD + LATE, f"the farewell came {shown - changed} "
           "after the layout changed, later than the next tick")
    end_after_farewell(run, farewell)
    expect(not run.clicks(since=changed), f"clicks after the layout changed: "
           f"{run.clicks(changed)}")


def notice_size(run, environment, what):
    """Starts the program, waits for its notice and returns (the box, its width and height)."""
    run.start(**environment)
    box, _ = run.wait_for_box(f"{what}: the start-up notice", 15)
    _, _, width, height = desktop.window_geometry(run.display, box)
    print(f"{what}: the notice is {width} x {height}")
    return box, width, height


def click_ok(run, box, scale, what):
    """Clicks the box's OK button where it lies at this scale, as a user would, and waits for
    the box to close."""
    centre = desktop.ok_button(desktop.window_geometry(run.display, box), scale)
    desktop.move_pointer(run.display, *centre)
    desktop.xdotool(run.display, "click", str(run.physical_button))
    desktop.wait_for_window_gone(run.display, box, 5, f"{what} to close on a click of its OK "
                                 f"button at {centre}")
    return time.monotonic()


def box_scales(run, width, height):
    """The boxes at the desktop's scale, as X11 desktops say it: Xft.dpi (192 at 200 %), or
    GDK_SCALE set by hand. Each notice is its size at 96 dpi times the scale, its OK button
    where the scale puts it, clicked there by the user; the last run goes on to a whole watch,
    whose farewell is closed by its OK button too. The size at 96 dpi is measured in the same
    run, the same program on the same server, so that the machine's fonts do not matter."""
    base, base_width, base_height = notice_size(run, {}, "96 dpi")
    click_ok(run, base, 1.0, "the notice at 96 dpi")
    run.processes.stop(run.process)
    cases = [("GDK_SCALE 2", 96, {"GDK_SCALE": "2"}, 2.0), ("Xft.dpi 144", 144, {}, 1.5),
             ("Xft.dpi 192", 192, {}, 2.0)]
    for name, dpi, environment, scale in cases:
        x11_bed.set_resources(run.display, f"Xft.dpi:\t{dpi}\n")
        box, box_width, box_height = notice_size(run, environment, name)
        desktop.expect_scaled((box_width, box_height), (base_width, base_height), scale,
                              f"{name}: the notice")
        dismissed = click_ok(run, box, scale, f"{name}: the notice")
        if name != cases[-1][0]:
            run.processes.stop(run.process)
    x, y = desktop.click_point(width, height)
    run.wait_for_pointer((x, y), 5 + LATE + 1, f"the pointer to jump to {(x, y)}")
    run.listener.wait_for("two clicks", 2, "release", dismissed, FIRST_TICK + PERIOD + LATE + 2)
    expect_clicks_at(run.clicks(since=dismissed), (x, y))
    moved = move_off(run, (x, y), (0, 1))
    farewell, _ = run.wait_for_box("the farewell box after the pointer moved", PERIOD + 2)
    closed = click_ok(run, farewell, 2.0, "the farewell box")
    expect(not run.clicks(since=moved)[:-1], f"clicks after the pointer moved: "
           f"{run.clicks(moved)}")
    code, _ = run.wait_for_end(5, "the program to end after the farewell")
    expect(code == 0, f"exit code {code}, expected 0")
    print(f"the program ended {time.monotonic() - closed:.3f} s after the farewell's OK")


def small_screen(run, width, height):
    """A 320 x 200 screen under a window manager: the whole notice, frame and OK button
    included, stays on it (a box of the usual size would push its button off screen), and the
    user closes it with a click on OK."""
    run.start()
    notice, _ = run.wait_for_box("the start-up notice", 15)
    expect_on_monitor(run, notice, "the notice")
    click_ok(run, notice, 0.9, "the notice")


LIBFAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"


def wall_clock_steps(run, width, height):
    """The wall clock steps an hour on after the third tick and two hours back after the
    sixth, as NTP steps it after a resume or a user sets it by hand (Debian's libfaketime
    fakes it for the program alone; the monotonic clock stays true, and the listener, which
    times the clicks, is not faked). The ticks stay on start + k periods, the farewell comes
    at the next tick after a move, and the closing pause lasts its 1.5 s."""
    offset = os.path.join(run.work, "faketime.rc")

    def set_offset(seconds):
        with open(offset + ".new", "w") as f:
            f.write(f"{seconds:+d}\n")
        os.replace(offset + ".new", offset)  # never half written when the program reads it

    set_offset(0)
    run.env.update(LD_PRELOAD=LIBFAKETIME, FAKETIME_TIMESTAMP_FILE=offset,
                   FAKETIME_NO_CACHE="1", FAKETIME_DONT_FAKE_MONOTONIC="1")
    dismissed, point = start_to_click_point(run, (0, 0, width, height))
    with open(f"/proc/{run.process.pid}/maps") as maps:
        expect(LIBFAKETIME in maps.read(), "libfaketime is not loaded into the program")
    ticks = 9
    for clicks, seconds in ((3, 3600), (6, -3600)):
        run.listener.wait_for(f"{clicks} clicks", clicks, "release", dismissed,
                              FIRST_TICK + (clicks - 1) * PERIOD + WAIT)
        time.sleep(0.5)
        set_offset(seconds)
        print(f"wall clock stepped to {seconds:+d} s after tick {clicks}")
    pairs = expect_train(run, ticks, dismissed, point)
    moved = move_off(run, point, (0, -1))
    farewell, shown = run.wait_for_box("the farewell box after the pointer moved",
                                       PERIOD + WAIT)
    expect_about("farewell after the last click (at the next tick)",
                 shown - pairs[-1][0].time, PERIOD)
    set_offset(-7200)  # and once more during the farewell, ahead of the closing pause
    end_after_farewell(run, farewell)
    expect(not run.clicks(since=moved), f"clicks after the pointer moved: {run.clicks(moved)}")


def runtime_error(run, width, height):
    """An absurd Xft.dpi makes twips per pixel 0, so measuring the screen fails right after
    the notice: the error box shows at once, and after it the process ends with exit code 1,
    having neither placed the pointer, nor clicked, nor played anything."""
    x11_bed.set_resources(run.display, "Xft.dpi:\t1e300\n")
    run.start()
    notice, _ = run.wait_for_box("the start-up notice", 30)
    desktop.move_pointer(run.display, 10, 10)
    dismissed = run.dismiss(notice, "the start-up notice")
    error_box, shown = run.wait_for_box("the run-time error box", 30)
    expect_about("error box after the notice was dismissed", shown - dismissed, 0.0, late=1.0)
    expect_program_icon(run, error_box)
    dismissed = run.dismiss(error_box, "the run-time error box")
    code, ended = run.wait_for_end(15, "the program to end after the error box")
    print(f"exit code {code}, {ended - dismissed:.3f} s after the error box was dismissed")
    expect(code == 1, f"the program ended with exit code {code}, expected 1")
    expect(desktop.pointer_position(run.display) == (10, 10), "the pointer was moved")
    expect(not run.clicks(), f"the program clicked: {run.clicks()}")
    expect_cues(run, [])
    expect(run.stderr() == "", f"the program wrote to standard error: {run.stderr()!r}")


class ReservedDisplay:
    """A display number no X server here uses, nor takes while it is held: its lock file made as
    X servers make theirs, exclusively, so that two tests running at once never get the same one,
    and no X server listening on it, by its socket in the file system or its abstract one. High,
    where -displayfd never looks. silent: a listener on its abstract socket that accepts and
    never answers (desktop.SilentListener), bound before the number is taken. Use as a context
    manager; .display is e.g. ":6001"."""

    def __init__(self, after=5999, silent=False):
        self.listener = None
        for number in range(after + 1, 7000):
            lock = f"/tmp/.X{number}-lock"
            try:
                fd = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
            except FileExistsError:
                continue
            with os.fdopen(fd, "w") as f:
                f.write(f"{os.getpid():10d}\n")  # a live owner, as an X server writes it
            if not self._listening(number):
                try:
                    if silent:
                        self.listener = desktop.SilentListener(f"@/tmp/.X11-unix/X{number}")
                    self.number, self.lock = number, lock
                    self.display = f":{number}"
                    return
                except OSError:
                    pass  # bound meanwhile by a server of another file system's /tmp
            os.unlink(lock)
        raise Failure("no free display number between 6000 and 6999")

    @staticmethod
    def _listening(number):
        with open("/proc/net/unix") as sockets:
            listening = {line.split()[-1] for line in sockets if len(line.split()) >= 8}
        return (os.path.exists(f"/tmp/.X11-unix/X{number}")
                or f"@/tmp/.X11-unix/X{number}" in listening)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.listener is not None:
            self.listener.socket.close()
        os.unlink(self.lock)
        return False


def no_display(args, work):
    """Without an X display the program says so on standard error and ends with exit code 1;
    so it does, within its time limit, when the display is there but never answers (a socket
    that accepts the connection and says nothing, as an Xwayland that hangs as it starts)."""
    with ReservedDisplay() as nothing, ReservedDisplay(silent=True) as silent:
        unused = nothing.display
        base = dict(desktop.clean_environment(), HOME=work, DBUS_SESSION_BUS_ADDRESS="disabled:")
        cases = [
            ("DISPLAY unset", {}, "DISPLAY is not set"),
            ("no server on DISPLAY", {"DISPLAY": unused}, f"cannot open display '{unused}'"),
            # A Wayland session without Xwayland: there is no display for a box.
            ("a Wayland session only", {"WAYLAND_DISPLAY": "wayland-0"}, None),
            ("a display that never answers", {"DISPLAY": silent.display},
             f"Verrimot cannot start: its X display '{silent.display}' did not answer within 10 "
             "seconds."),
        ]
        for name, extra, reason in cases:
            expect_no_display(args, name, dict(base, **extra), reason)


def expect_no_display(args, name, env, reason):
    # The program's own limit is 10 s; this one is for a loaded machine.
    try:
        done = subprocess.run([args.verrimot], env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=25)
    except subprocess.TimeoutExpired:
        raise Failure(f"{name}: the program did not end within 25 s") from None
    print(f"{name}: exit code {done.returncode}, standard error {done.stderr!r}")
    expect(done.returncode == 1, f"{name}: exit code {done.returncode}, expected 1")
    expect_own_message(done.stderr, name)
    if reason is None:
        expect(done.stderr == wayland_refusal(args.verrimot) + "\n",
               f"{name}: standard error {done.stderr!r}, expected the Wayland refusal")
    elif reason.startswith("Verrimot "):
        expect(done.stderr == reason + "\n",
               f"{name}: standard error {done.stderr!r}, expected {reason!r}")
    else:
        expect(done.stderr.startswith("Verrimot needs an X11 display: ")
               and reason in done.stderr,
               f"{name}: standard error {done.stderr!r} does not give the reason {reason!r}")
    expect(done.stdout == "", f"{name}: the program wrote to standard output")


def expect_second_start(run, when, others=0, pointer_still=False, **environment):
    """Verrimot started once more while it runs (program_run.SecondStart, in environment,
    beside the others boxes shown); with pointer_still, the pointer has not moved meanwhile."""
    pointer = desktop.pointer_position(run.display)
    SecondStart(run, when, others=others, **environment).end()
    if pointer_still:
        now = desktop.pointer_position(run.display)
        expect(now == pointer, f"the second start {when}: the pointer moved from {pointer} to "
               f"{now}")


def expect_answers_meanwhile(run):
    """--version, --help and --allow-on-kde answer as ever while Verrimot runs."""
    data_home = os.path.join(run.work, "allow-on-kde")
    for option in ("--version", "--help", "--allow-on-kde"):
        done = subprocess.run([run.args.verrimot, option], stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=desktop.TOOL_TIMEOUT,
                              env={**run.env, **run.folders.env, "XDG_DATA_HOME": data_home})
        print(f"verrimot {option} meanwhile: exit code {done.returncode}, "
              f"{len(done.stdout.splitlines())} lines on standard output")
        expect(done.returncode == 0 and done.stdout.startswith(
            {"--version": "Verrimot ", "--help": "Usage: verrimot"}.get(option, "")),
            f"verrimot {option} while Verrimot runs: exit code {done.returncode}, "
            f"{done.stdout!r} {done.stderr!r}")
    expect(os.listdir(os.path.join(data_home, "applications")),
           "verrimot --allow-on-kde wrote no desktop entry while Verrimot ran")


def second_start(run, width, height):
    """Verrimot started again while it runs, 0.1 s after its notice showed (a double click on
    its icon) and 1.3 s after the notice was dismissed (in the pause; an autostart, a start
    made by mistake): each second start touches nothing, shows its box above the full-screen
    player, and ends with code 0 when it is dismissed; the first goes on as if nothing had
    happened: its pointer placed at 5 s, one train of clicks, a press a period from 8.5 s on
    (two trains would make a double click whenever they fall within 500 ms of each other), its
    cues alone, the farewell after the move and no click after it, nothing left. The command
    line's answers come meanwhile."""
    desktop.move_pointer(run.display, 10, 10)
    run.start()
    notice, shown = run.wait_for_box("the first start's notice", 30)
    time.sleep(max(0.0, shown.by + 0.1 - time.monotonic()))
    expect_second_start(run, "0.1 s after the first's notice showed", others=1,
                        pointer_still=True)
    expect(desktop.window_shown(run.display, notice), "the first's notice closed")
    # The user comes back to the first's notice.
    desktop.activate_window(run.display, notice)
    dismissed = run.dismiss(notice, "the first start's notice")
    time.sleep(max(0.0, dismissed + 1.3 - time.monotonic()))
    expect_second_start(run, "1.3 s after the first's notice was dismissed")
    # One that would refuse the session it takes this for says that Verrimot runs all the same:
    # it does, and the user asked for nothing else.
    expect_second_start(run, "in a Wayland session's environment", WAYLAND_DISPLAY="wayland-0")
    point = desktop.click_point(width, height)
    placed = run.wait_for_pointer(point, POINTER_PLACED + WAIT, f"the pointer to jump to {point}")
    expect_about("pointer placed after the notice was dismissed", placed - dismissed,
                 POINTER_PLACED)
    expect_answers_meanwhile(run)
    expect_train(run, 4, dismissed, point)
    moved = move_off(run, point, (0, 1))
    farewell, _ = run.wait_for_box("the farewell box after the pointer moved", PERIOD + WAIT)
    end_after_farewell(run, farewell)
    expect(not run.clicks(since=moved), f"clicks after the pointer moved: {run.clicks(moved)}")
    left = desktop.find_windows(run.display, TITLE, mapped=False)
    expect(not left, f"windows titled {TITLE} are left after the end: {left}")


def starts_at_once(run, width, height):
    """Verrimot started six times at the same moment (a launcher's clicks queued up): one
    start goes on, its notice dismissed and its pointer placed at the click point; the other
    five show their boxes and end with code 0 once those are dismissed. One started at the
    same moment on another X display, another desktop of the same user, goes on there too."""
    other = desktop.Xvfb(run.processes, 1024, 768, log=subprocess.DEVNULL, bus=False)
    desktop.move_pointer(other.display, 10, 10)
    starts = [run.start_another(os.path.join(run.work, f"stderr-{i}.txt")) for i in range(6)]
    elsewhere = run.start_another(os.path.join(run.work, "stderr-elsewhere.txt"),
                                  DISPLAY=other.display)
    pids = {str(p.pid) for p in starts}

    def a_box_each():
        shown = desktop.find_windows(run.display, TITLE)
        return shown if len(shown) >= len(starts) else None

    boxes = desktop.wait_until("a box of each start", a_box_each, 30)
    owners = {desktop.window_property(run.display, box, "_NET_WM_PID") for box in boxes}
    expect(len(boxes) == len(starts) and owners == pids,
           f"expected one box of each of the starts {sorted(pids)}, found {len(boxes)} of "
           f"{sorted(owners)}")
    for box in boxes:
        desktop.dismiss_window(run.display, box)
        desktop.wait_for_window_gone(run.display, box, 15, "a box to close on Return")
    dismissed = time.monotonic()
    desktop.wait_until("all starts but one to end",
                       lambda: sum(p.poll() is not None for p in starts) >= len(starts) - 1, 15)
    # Long enough for one more to end, were two to have gone on.
    time.sleep(1)
    running = [p for p in starts if p.poll() is None]
    codes = [p.returncode for p in starts if p not in running]
    print(f"exit codes of the starts that ended: {codes}; {len(running)} still running")
    expect(len(running) == 1 and codes == [0] * (len(starts) - 1),
           f"expected one start to go on and the others to end with code 0: {codes}, "
           f"{len(running)} running")
    point = desktop.click_point(width, height)
    run.process = running[0]
    placed = run.wait_for_pointer(point, POINTER_PLACED + WAIT, f"the pointer to jump to {point}")
    print(f"the pointer on the click point {placed - dismissed} after the last box was dismissed")
    run.process.terminate()
    code = desktop.wait_for_exit(run.process, 5, "the one that went on to end on SIGTERM")
    expect(code == -signal.SIGTERM, f"exit status {code}, expected {-signal.SIGTERM}")
    expect(not run.clicks(), f"clicks: {run.clicks()}")
    box = desktop.wait_for_window(other.display, TITLE, 30)
    desktop.dismiss_window(other.display, box)
    there = desktop.click_point(1024, 768)
    desktop.wait_until(f"the pointer of the other display to jump to {there}",
                       lambda: desktop.pointer_position(other.display) == there,
                       POINTER_PLACED + WAIT, 0.05)
    elsewhere.terminate()
    desktop.wait_for_exit(elsewhere, 5, "the start on the other display to end")


def after_sigkill(run, width, height):
    """A Verrimot killed while it clicks (SIGKILL, which nothing can catch, as a crash) leaves
    nothing that keeps the next start from running: that one shows its notice, clicks and
    ends with its farewell as ever."""
    dismissed, point = start_to_click_point(run, (0, 0, width, height))
    run.listener.wait_for("the first click", 1, "release", dismissed, FIRST_TICK + WAIT)
    run.process.kill()
    code, _ = run.wait_for_end(5, "the program to end on SIGKILL")
    expect(code == -signal.SIGKILL, f"exit status {code}, expected {-signal.SIGKILL}")
    desktop.move_pointer(run.display, 10, 10)
    since = time.monotonic()
    dismissed, point = start_to_click_point(run, (0, 0, width, height))
    run.listener.wait_for("two clicks of the next start", 2, "release", dismissed,
                          FIRST_TICK + PERIOD + WAIT)
    pairs = run.clicks(since=since)
    expect_clicks_at(pairs, point)
    moved = move_off(run, point, (1, 0))
    farewell, _ = run.wait_for_box("the farewell box after the pointer moved", PERIOD + WAIT)
    # The killed one's activation cue, then the next start's two.
    end_after_farewell(run, farewell, cues=("act", "act", "deac"))
    expect(not run.clicks(since=moved), f"clicks after the pointer moved: {run.clicks(moved)}")


def signals(run, width, height):
    """SIGTERM, SIGINT and SIGHUP in each phase of a run (program_run.PHASES): the program ends
    at once, killed by that very signal (the status a parent or a session manager reads),
    having written nothing, and no click comes after the signal."""
    for phase, number in zip(PHASES, (signal.SIGHUP, signal.SIGINT, signal.SIGTERM,
                                      signal.SIGTERM, signal.SIGINT, signal.SIGHUP)):
        signal_in_phase(run, phase, number)


def press_held(run, width, height):
    """SIGTERM while the program holds the button down: a preloaded test instrument sends the
    first press on ahead of its release and stops the process once it has reached the X server,
    the signal is sent then, and the process continued. The release follows the press all the same, and only then does the
    program end, by the signal. (Were the signal taken at once, between the two, the X server
    would keep button 1 pressed after the program had gone.)"""
    dismissed, point = start_to_click_point(run, (0, 0, width, height),
                                            LD_PRELOAD=run.args.stop_after_press)

    def stopped():
        with open(f"/proc/{run.process.pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "T"

    desktop.wait_until("the program to stop after its first press", stopped,
                       FIRST_TICK + LATE + 3)
    held = run.listener.events(since=dismissed)
    expect([e.kind for e in held if e.kind in ("press", "release")] == ["press"],
           f"expected the press alone while stopped, the server saw {held}")
    run.process.send_signal(signal.SIGTERM)
    run.process.send_signal(signal.SIGCONT)
    code, _ = run.wait_for_end(3, "the program to end after SIGTERM")
    print(f"exit status {code}")
    expect(code == -signal.SIGTERM, f"exit status {code}, expected {-signal.SIGTERM}")
    pairs = run.clicks(since=dismissed)
    expect(len(pairs) == 1, f"expected the one click, pressed and released: {pairs}")
    expect_clicks_at(pairs, point)


def x_server_gone(run, width, height):
    """The X server goes away while the program clicks (the display's server crashed): the
    program says so on standard error in its own words, not Xlib's, and ends with exit code 1
    at once, without spinning."""
    dismissed, point = start_to_click_point(run, (0, 0, width, height))
    run.listener.wait_for("two clicks", 2, "release", dismissed, FIRST_TICK + PERIOD + LATE + 2)
    run.processes.stop(run.bed.server.process)
    code, _ = run.wait_for_end(5, "the program to end after its X server went")
    print(f"exit code {code}, standard error {run.stderr()!r}")
    expect(code == 1, f"exit code {code}, expected 1")
    expect(run.stderr() == f"Verrimot lost its connection to the X display '{run.display}', on "
           "which it shows its messages, and has stopped.\n",
           f"standard error {run.stderr()!r}")


# name: (scenario, screen width, height, and for a session the one-pixel move)
SCENARIOS = {
    "xfwm4-fullscreen": (session, 1366, 768, (0, -1)),
    "openbox-fullscreen": (session, 1920, 1080, (1, 0)),
    "left-handed": (left_handed, 1366, 768),
    "window-manager-busy": (window_manager_busy, 1366, 768),
    "wayland-refused": (wayland_refused, 1280, 800),
    "no-xtest": (no_xtest, 1280, 800),
    "session-1920x1080": (session, 1920, 1080, (1, 0)),
    "session-1366x768": (session, 1366, 768, (0, 1)),
    "session-1365x768": (session, 1365, 768, (-1, 0)),
    "farewell-held-open": (farewell_held_open, 1366, 768),
    "no-sound-device": (no_sound_device, 1280, 1024),
    "primary-monitor-offset": (primary_monitor_away_from_origin, 2400, 1400),
    "primary-monitor-moves": (primary_monitor_moves, 1920, 1080),
    "wall-clock-steps": (wall_clock_steps, 1366, 768),
    "runtime-error": (runtime_error, 1280, 1024),
    "box-scales": (box_scales, 1920, 1080),
    "small-screen": (small_screen, 320, 200),
    "second-start": (second_start, 1366, 768),
    "starts-at-once": (starts_at_once, 1280, 800),
    "after-sigkill": (after_sigkill, 1280, 800),
    "signals": (signals, 1280, 800),
    "press-held": (press_held, 1280, 800),
    "x-server-gone": (x_server_gone, 1280, 800),
    **{f"sound-{fault}": (sound_fault, 1366, 768) for fault in sound_faults.FAULTS},
}

# Desktops with two monitors, on Xorg's real RandR outputs: the outputs (width, height, x, y),
# which one is primary (False: none is), and the layout it changes to while the program clicks.
LAYOUTS = {
    "layout-primary-right": ([(1920, 1080, 0, 0), (1280, 720, 1920, 0)], 1, None),
    "layout-primary-below": ([(1920, 1080, 0, 0), (1600, 900, 0, 1080)], 1, None),
    "layout-no-primary": ([(1920, 1200, 0, 0), (1600, 900, 1920, 0)], False, None),
    "layout-resized": ([(1920, 1080, 0, 0)], 0, ([(1280, 1024, 0, 0)], 0)),
    "layout-grown": ([(1920, 1080, 0, 0), (1280, 720, 1920, 0)], 1,
                     ([(1920, 1080, 0, 0), (1600, 900, 1920, 0)], 1)),
    "layout-switched": ([(1920, 1080, 0, 0), (1920, 1080, 1920, 0)], 0,
                        ([(1920, 1080, 0, 0), (1920, 1080, 1920, 0)], 1)),
}
for _name, (_outputs, _primary, _change) in LAYOUTS.items():
    SCENARIOS[_name] = (layout, 0, 0, _outputs, _primary, _change)


# The scenarios that run on a user's desktop: a window manager and a full-screen player.
WINDOW_MANAGER_OF = {
    "xfwm4-fullscreen": "xfwm4",
    "openbox-fullscreen": "openbox",
    "left-handed": "xfwm4",
    "window-manager-busy": "xfwm4",
    "small-screen": "xfwm4",
    "second-start": "xfwm4",
    **{name: "xfwm4" for name in LAYOUTS},
    **{f"sound-{fault}": "xfwm4" for fault in sound_faults.FAULTS},
}
# ... and of those, the ones without the full-screen player: the clicks are the server's to see.
WITHOUT_PLAYER = {"small-screen", *LAYOUTS}


# The CTest rows: a whole session takes about 40 s.
TABLE = suite.rows(*SCENARIOS, "no-display")


def run(args, work, processes):
    if args.scenario == "no-display":
        no_display(args, work)
        return
    if args.scenario not in SCENARIOS:
        raise Failure(f"no scenario {args.scenario}")
    scenario, width, height, *extra = SCENARIOS[args.scenario]
    run = X11Run(processes, args, work, width, height,
                 sound=("missing" if scenario is no_sound_device else
                        args.scenario[len("sound-"):] if scenario is sound_fault
                        else "pipewire"),
                 xtest=scenario is not no_xtest,
                 window_manager=WINDOW_MANAGER_OF.get(args.scenario),
                 layout=extra[:2] if scenario is layout else None,
                 player=args.scenario not in WITHOUT_PLAYER)
    try:
        scenario(run, width, height, *extra)
    except BaseException:
        run.show_evidence(os.path.join(args.artifacts, args.scenario))
        raise


if __name__ == "__main__":
    suite.main(__doc__, TABLE, run,
               ("--verrimot", "--listener", "--player", "--monitor-tool", "--stop-after-press",
                "--faulty-sound-device", "--resources", "--artifacts"),
               prefix="verrimot-x11-", suite="x11")
