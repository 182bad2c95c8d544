"""End-to-end scenarios of verrimot in the sessions of compositors built on wlroots, each on a
headless sway or labwc of its own (tests/harness/wlr_bed.py: a private session bus, the
compositor as an unprivileged user, its Xwayland).

    wlr_suite.py sway|labwc.SCENARIO --verrimot PATH --user PATH --resources DIR --artifacts DIR

The "video" is a native Wayland window, a full-screen GTK 3 window (tests/harness), which logs
every button press and release it receives with its position; in the hidden-pointer scenario
it hides the pointer as streaming players do. The user is a virtual pointer client of its own
(--user, tests/harness/wlr_user.cpp): it clicks the boxes' OK buttons and moves the pointer as a
mouse would. Times are CLOCK_MONOTONIC seconds.

The compositors that offer the program what it needs (sway 1.12 and labwc 0.20, on wlroots
0.20) are in Debian forky and unstable only; elsewhere the scenarios that need them end with
exit code 77 (CTest's skip) and say so, and the one that needs an older compositor (refused)
runs there instead, on Debian 12's sway 1.7 and Debian 13's sway 1.10 and labwc 0.8. The one
without Xwayland runs on either, and checks what each is told.
"""

import os
import time

import desktop
import suite
import wayland_session
from checks import LATE, WAIT, end_after_farewell, expect_about
from desktop import Failure, expect
from notification_server import NotificationServer
from timeline import FIRST_TICK, PERIOD, TITLE, no_xwayland, sessions_it_works_in
from wayland_session import (expect_clicks, farewell_at_next_tick, first_click,
                             parse_scale_row, run_scenario, start_to_video, told_without_a_box,
                             watched_session)
from wlr_bed import MAIN_OUTPUT, WlrSession, compositor_version

# The first releases measured to offer the virtual pointer v2 and image copy capture's cursor
# sessions on an output source.
WORKS_FROM = {"sway": (1, 12), "labwc": (0, 20)}


# --- scenarios ------------------------------------------------------------------------------


def session(run):
    """Notice, clicks on the native Wayland window at the click point (exactly: at scale 1 the
    output's device pixels are the player's), a one-pixel move that the next tick notices
    without clicking, the farewell above the full-screen window, the closing cue and the end
    with code 0."""
    watched_session(run, ticks=4)


def scaled(run):
    """A scaled output (125 %): the pointer moves and is read in the output's device pixels,
    which the screen is measured in, so the clicks land on the click point of the picture,
    within a logical pixel of the player's, and a move still ends it."""
    watched_session(run, ticks=3)


def hidden_pointer(run):
    """The player hides the pointer a second after it last moved, as streaming players do, and
    the compositor then says only that the pointer left the output: the program goes on
    clicking where it was. The user's real move shows the pointer again, its position arrives,
    and the next tick says farewell without clicking."""
    run.player_options = {"hide_pointer": True}
    dismissed = start_to_video(run)
    clicks = run.player.wait_for_clicks(3, dismissed, FIRST_TICK + 2 * PERIOD + LATE + 3)
    expect_clicks(run, clicks, dismissed)
    states = run.player.pointer_states()
    print(f"the player's pointer: {states}")
    hidden_before = [s for s in states if s[0] < clicks[1][0]]
    expect(hidden_before and hidden_before[-1][1] == "hidden",
           f"the pointer was not hidden before the second click: {states}")
    expect(not [s for s in states if clicks[1][0] <= s[0] and s[1] == "shown"],
           f"the pointer showed again while nobody moved it: {states}")
    time.sleep(0.5)
    moved = time.monotonic()
    point = run.bed.click_point()
    run.user.move(point[0] + 1, point[1])
    desktop.wait_until("the player to show the pointer again on the move",
                       lambda: run.player.pointer_states(since=moved), 3)
    farewell = farewell_at_next_tick(run, clicks, "the pointer moved over the hiding player")
    expect(not run.player.buttons(since=moved),
           f"clicks after the pointer moved: {run.player.buttons(since=moved)}")
    end_after_farewell(run, farewell)


def second_output(run):
    """Two outputs side by side. The pointer taken to the other output and brought back to the
    very same pixel between two ticks is not a move (the compositor says enter and no position);
    taken there to stay, the next tick says farewell, and nothing clicks on either output."""
    dismissed = start_to_video(run)
    clicks = run.player.wait_for_clicks(2, dismissed, FIRST_TICK + PERIOD + LATE + 3)
    expect_clicks(run, clicks, dismissed)
    point = run.bed.click_point()
    time.sleep(0.3)
    run.user.move_on("HEADLESS-2", 100, 100)
    time.sleep(0.3)
    run.user.move(*point)
    more = run.player.wait_for_clicks(3, dismissed, PERIOD + LATE + 2)
    print(f"away and back at the same pixel: {len(more)} clicks")
    time.sleep(0.3)
    moved = time.monotonic()
    run.user.move_on("HEADLESS-2", 100, 100)
    farewell = farewell_at_next_tick(run, more, "the pointer went to the other output")
    expect(not run.player.buttons(since=moved),
           f"clicks after the pointer left: {run.player.buttons(since=moved)}")
    end_after_farewell(run, farewell)


LAYOUT_CHANGES = {
    "layout-mode": ("the output's resolution changed to 1600x900",
                    lambda bed: bed.set_mode(1600, 900)),
    "layout-scale": ("the output's scale changed to 150 %", lambda bed: bed.set_scale(1.5)),
}


def layout_changed(change):
    def scenario(run):
        """The output's mode or scale changes while the program clicks: the click point taken in
        the old layout is no particular spot of the new one, so the next tick says farewell
        instead of clicking, and nothing clicks afterwards."""
        what, apply = change
        dismissed = start_to_video(run)
        clicks = run.player.wait_for_clicks(2, dismissed, FIRST_TICK + PERIOD + LATE + 3)
        expect_clicks(run, clicks, dismissed)
        time.sleep(0.3)
        changed = time.monotonic()
        apply(run.bed)
        farewell = farewell_at_next_tick(run, clicks, what)
        expect(not run.player.buttons(since=changed),
               f"clicks after {what}: {run.player.buttons(since=changed)}")
        end_after_farewell(run, farewell)
    return scenario


def second_start(run):
    """Verrimot started again while it runs (wayland_session.second_start): no second start
    connects to the compositor, so none makes a virtual pointer (sway lists them among its
    pointer devices), and the first one goes on."""
    wayland_session.second_start(run, lambda: (run.bed.wayland_clients(), run.bed.pointers()))


def bus_dies(run):
    """The session bus ends while the program clicks: the wlroots path does not use it, so the
    clicks go on, and a move still ends the program. The player stands for a browser, which
    outlives its bus; it is given none, since GTK would end with it."""
    run.player_options = {"bus": False}
    dismissed = start_to_video(run)
    clicks = run.player.wait_for_clicks(2, dismissed, FIRST_TICK + PERIOD + LATE + 3)
    expect_clicks(run, clicks, dismissed)
    run.processes.stop(run.bed.bus_process)
    expect(run.bed.bus_process.poll() is not None, "the session bus did not end")
    more = run.player.wait_for_clicks(4, dismissed, 2 * PERIOD + LATE + 2)
    expect_clicks(run, more, dismissed)
    time.sleep(0.3)
    moved = time.monotonic()
    point = run.bed.click_point()
    run.user.move(point[0], point[1] + 1)
    farewell = farewell_at_next_tick(run, more, "the pointer moved")
    expect(not run.player.buttons(since=moved), "clicks after the pointer moved")
    end_after_farewell(run, farewell)


# --- scales, outputs --------------------------------------------------------------------------

# The title bar the boxes draw themselves at 100 %, where sway keeps a window manager's off them
# (linux_boxes.cpp).
OWN_TITLE = 26


def expect_box(run, window, what):
    """The box is on the bed's video output (its monitor in Xwayland, which names its monitors
    after the outputs), in the middle of it; the notice at the scale of that output: wlroots
    scales X clients itself, so a box has its size at 100 % there, its own title bar on top."""
    x, y, width, height = run.bed.window_geometry(window)
    left, top, monitor_width, monitor_height = run.bed.x_primary_area()
    print(f"{what}: {width} x {height} at {x},{y}; {run.bed.video} is {monitor_width} x "
          f"{monitor_height} at {left},{top} in Xwayland")
    expect(left <= x and x + width <= left + monitor_width and top <= y
           and y + height <= top + monitor_height,
           f"{what} at {x},{y} ({width} x {height}) is not on {run.bed.video}")
    middle = (x + width / 2 - left - monitor_width / 2, y + height / 2 - top - monitor_height / 2)
    expect(abs(middle[0]) <= 2 and abs(middle[1]) <= OWN_TITLE,
           f"{what} is not in the middle of {run.bed.video}: {middle[0]:+g}, {middle[1]:+g}")
    if run.notice_at_100 and what == "the notice":
        desktop.expect_scaled((width, height - OWN_TITLE * run.box_scale()), run.notice_at_100,
                              run.box_scale(), what)


def expect_clicks_within_a_device_pixel(run, clicks):
    """Each click landed within one device pixel of the click point of the bed's video output:
    the player's logical position (to a hundredth) times the output's scale."""
    point = run.bed.click_point()
    for _, _, button, position in clicks:
        device = (position[0] * run.bed.scale, position[1] * run.bed.scale)
        expect(button == 1, f"the player saw button {button}, not the primary button 1")
        expect(abs(device[0] - point[0]) <= 1.01 and abs(device[1] - point[1]) <= 1.01,
               f"a click landed at {position} of the player, {device[0]:.2f},{device[1]:.2f} "
               f"of the output's device pixels, not within one of {point}")


def hide_the_pointer(run):
    """The user starts the video before the program (full screen on the bed's video output,
    hiding the pointer as streaming players do) and leaves the pointer over it: the compositor
    then tells no client where the pointer is."""
    run.player_options.update(hide_pointer=True, monitor_at=run.bed.logical_place())
    run.start_player()
    width, height = run.bed.user_size
    run.user.move(width // 3, height // 3)
    desktop.wait_until("the player to hide the pointer",
                       lambda: (run.player.pointer_states() or [(0, "")])[-1][1] == "hidden", 5)
    time.sleep(0.3)
    expect(run.bed.where() is None, f"the compositor still shows the pointer: {run.bed.where()}")


def start_with_video_playing(run):
    """Start, the notice (on the video's output) dismissed, the pointer moved over the video
    meanwhile; returns when the notice was dismissed."""
    run.start()
    notice, _ = run.wait_for_box("the start-up notice", 30)
    expect_box(run, notice, "the notice")
    dismissed = run.dismiss(notice, "the start-up notice")
    width, height = run.bed.user_size
    run.user.move(width - 1, height - 1)
    return dismissed


def hidden_at_start(run):
    """The video's pointer already hidden when the program starts: on the bed's video output
    (the only one, or the second of two of different sizes, whose full-screen window is the
    active one), the boxes open there at its scale, the clicks land on its click point, and a
    move still ends it with the farewell there."""
    run.notice_at_100 = desktop.notice_at_100(run.processes, run.args.verrimot, run.work)
    hide_the_pointer(run)
    dismissed = start_with_video_playing(run)
    clicks = run.player.wait_for_clicks(2, dismissed, FIRST_TICK + PERIOD + WAIT)
    expect_clicks(run, clicks, dismissed)
    expect_clicks_within_a_device_pixel(run, clicks)
    time.sleep(0.3)
    moved = time.monotonic()
    point = run.bed.click_point()
    run.user.move(point[0] + 1, point[1])
    farewell = farewell_at_next_tick(run, clicks, "the pointer moved")
    expect_box(run, farewell, "the farewell")
    expect(not run.player.buttons(since=moved),
           f"clicks after the pointer moved: {run.player.buttons(since=moved)}")
    end_after_farewell(run, farewell)


def cannot_tell(run):
    """Two outputs, the pointer hidden by a window that is not full screen (sway tiles it over
    the first output): nothing tells which output shows the video, and the program says so
    before anything has moved, rather than click on one blindly; exit code 1."""
    run.player_options["windowed"] = True
    hide_the_pointer(run)
    run.start()
    box, _ = run.wait_for_box("the error box", 30)
    said = run.stderr()
    print(f"standard error: {said!r}")
    for words in ("Verrimot cannot tell which of your 2 screens shows your video",
                  "Move the mouse onto the screen of your video"):
        expect(words in said, f"standard error {said!r} does not say {words!r}")
    run.dismiss(box, "the error box")
    code, _ = run.wait_for_end(5, "the program to end after its error box")
    expect(code == 1, f"exit code {code}, expected 1")
    expect(not run.player.buttons(), f"clicks on the video: {run.player.buttons()}")


OTHER_OUTPUT = "HEADLESS-1"


def output_gone(how, phase):
    def scenario(run):
        """The video's output goes (unplugged, or turned off in the display settings) while the
        notice is open, during the five-second pause, while the program clicks or while the
        farewell is open: no crash, and nothing clicks after it went; the watch ends at the
        next tick with the farewell on the output that remains, a box open on the output that
        went moves there, and the program ends with code 0 once it is dismissed."""
        take_away = {"unplugged": run.bed.unplug, "turned off": run.bed.disable}[how]
        gone = run.bed.video

        def go():
            went = time.monotonic()
            take_away(gone)
            run.bed.video = OTHER_OUTPUT
            print(f"{gone} {how} {went - dismissed if dismissed else 0:.3f} s after the notice")
            return went

        def moved_here(window, what):
            desktop.wait_until(f"{what} to move to {OTHER_OUTPUT}", lambda: on_other(window), 5)
            expect_box(run, window, what)

        def on_other(window):
            x, y, width, height = run.bed.window_geometry(window)
            left, top, monitor_width, monitor_height = run.bed.x_primary_area()
            return left <= x and x + width <= left + monitor_width

        run.player_options["monitor_at"] = run.bed.logical_place()
        run.start_player()
        run.user.move(100, 100)  # the pointer on the video's output as the program starts
        dismissed = None
        run.start()
        notice, _ = run.wait_for_box("the start-up notice", 30)
        expect_box(run, notice, "the notice")
        if phase == "notice":
            went = go()
            moved_here(notice, "the notice")
        dismissed = run.dismiss(notice, "the start-up notice")
        run.user.move(50, 50)
        if phase == "pause":
            time.sleep(2)
            went = go()
        if phase in ("notice", "pause"):
            farewell, shown = run.wait_for_box("the farewell at the first tick", FIRST_TICK + WAIT)
            expect_about("the farewell after the notice (at the first tick)", shown - dismissed,
                         FIRST_TICK)
        else:
            clicks = run.player.wait_for_clicks(1, dismissed, FIRST_TICK + WAIT)
            expect_clicks(run, clicks, dismissed)
            time.sleep(0.3)
            if phase == "clicking":
                went = go()
                farewell = farewell_at_next_tick(run, clicks, f"{gone} {how}")
            else:
                point = run.bed.click_point()
                run.user.move(point[0] + 1, point[1])
                farewell = farewell_at_next_tick(run, clicks, "the pointer moved")
                went = go()
                moved_here(farewell, "the farewell")
        expect_box(run, farewell, "the farewell")
        expect(not run.player.buttons(since=went),
               f"clicks after {gone} went: {run.player.buttons(since=went)}")
        end_after_farewell(run, farewell)
    return scenario


def sandboxed(run):
    """A client that a security context limits (a sandbox's, as Flatpak makes them): sway and
    labwc hide from it all the program needs, and it says that the sandbox does, and how to
    start it outside, in an error box and on standard error, before anything moves; exit code
    1."""
    run.bed.env = run.bed.sandboxed_env()
    run.start()
    box, _ = run.wait_for_box("the error box", 30)
    run.dismiss(box, "the error box")
    code, _ = run.wait_for_end(5, "the program to end after its error box")
    said = run.stderr()
    print(f"exit code {code}, standard error {said!r}")
    expect(code == 1, f"exit code {code}, expected 1")
    for words in ("Verrimot cannot work in this sandbox: the sandbox hides ",
                  "Start Verrimot outside the sandbox", "flatpak-spawn --host verrimot"):
        expect(words in said, f"standard error {said!r} does not say {words!r}")
    expect("log out" not in said, f"standard error {said!r} tells the user to log out")


def refused(args, work, processes):
    """A wlroots compositor that lacks image copy capture (Debian 12's sway 1.7, Debian 13's
    sway 1.10 and labwc 0.8): before anything moves, standard error and an error box say that
    Verrimot cannot work there, what the compositor lacks and where it works; exit code 1."""
    bed = WlrSession(processes, work, None, compositor=args.compositor)
    notifications = NotificationServer(processes, bed.env, work)
    stderr_path = os.path.join(work, "stderr.txt")
    with open(stderr_path, "w") as stderr:
        process = processes.start([args.verrimot], env=bed.env, stderr=stderr)
    box = desktop.wait_for_window(bed.display, TITLE, 20)
    desktop.dismiss_window(bed.display, box)
    code = desktop.wait_for_exit(process, 5, "the program to end after its error box")
    with open(stderr_path) as f:
        said = f.read()
    print(f"exit code {code}, standard error {said!r}")
    expect(code == 1, f"exit code {code}, expected 1")
    expect_lacking_told(args, said)
    notifications.expect_none("the refusal in its box")


def expect_lacking_told(args, said):
    """said is the refusal of a compositor that lacks image copy capture."""
    for words in ("Verrimot cannot work in this Wayland session: its compositor offers no ",
                  "ext_image_copy_capture_manager_v1", sessions_it_works_in(args.verrimot)):
        expect(words in said, f"standard error {said!r} does not say {words!r}")


def without_xwayland(args, work, processes):
    """The compositor runs no Xwayland, so no box can show: sway configured with "xwayland
    disable", which sets no DISPLAY; labwc whose Xwayland cannot start, whose DISPLAY cannot be
    opened (wlr_bed.py). Where the compositor offers what the program needs (sway 1.12, labwc
    0.20) the program says that its boxes need Xwayland, which the session does not run, why
    there is no display, and how sway and labwc run it; where it does not (Debian 12's sway
    1.7, Debian 13's sway 1.10 and labwc 0.8), Xwayland would not make the program work, and
    it refuses the session with what the compositor lacks, as with Xwayland. Either way on
    standard error and in a desktop notification, with exit code 1."""
    bed = WlrSession(processes, work, None, compositor=args.compositor, xwayland=False)
    said = told_without_a_box(processes, args, work, bed, f"{args.compositor} without Xwayland")
    if not offers_all(args.compositor):
        expect_lacking_told(args, said)
        return
    reason = ("DISPLAY is not set" if bed.display is None
              else f"cannot open display '{bed.display}'")
    want = no_xwayland("wlr", reason)
    expect(said == want + "\n", f"standard error {said!r}, expected {want!r}")


# The video's output, of another size and scale than the one left of it.
TWO_SIZES = [("HEADLESS-1", 1920, 1080, 1.0), ("HEADLESS-2", 2560, 1440, 1.75)]
TWO_ALIKE = [("HEADLESS-1", 1920, 1080, 1.0), ("HEADLESS-2", 1920, 1080, 1.0)]

SCENARIOS = {
    "session": (session, {}),
    "scaled-125": (scaled, {"scale": 1.25}),
    "hidden-pointer": (hidden_pointer, {}),
    "second-output": (second_output, {"outputs": 2}),
    "bus-dies": (bus_dies, {}),
    "second-start": (second_start, {}),
    **{name: (layout_changed(change), {}) for name, change in LAYOUT_CHANGES.items()},
    "hidden-at-start": (hidden_at_start, {}),
    "hidden-at-start-two-outputs": (hidden_at_start,
                                    {"layout": TWO_SIZES, "video": "HEADLESS-2"}),
    "cannot-tell": (cannot_tell, {"layout": TWO_ALIKE}),
    **{f"output-{how.replace(' ', '-')}-{phase}": (
        output_gone(how, phase), {"layout": TWO_ALIKE, "video": "HEADLESS-2"})
       for how in ("unplugged", "turned off")
       for phase in ("notice", "pause", "clicking", "farewell")},
    "sandboxed": (sandboxed, {}),
}
OLDER = {"refused": refused}
# The scenarios for every release, whose outcome differs as the compositor offers all or not.
ANY_RELEASE = {"no-xwayland": without_xwayland}


def offers_all(compositor):
    """Whether the installed compositor offers all the program needs."""
    return compositor_version(compositor) >= WORKS_FROM[compositor]


def scenario_named(name):
    """The scenario and its bed's options: one of SCENARIOS, or scale-WIDTHxHEIGHT-SCALE, the
    first click at that resolution and scale (TABLE names the rows, and tools/scale_sweep.py
    sweeps wider)."""
    if name in SCENARIOS:
        return SCENARIOS[name]
    row = parse_scale_row(name, "scale")
    if row is None:
        raise Failure(f"no scenario {name}")
    (width, height), scale, _ = row
    return (lambda run: first_click(run, run.bed.where),
            {"layout": [(MAIN_OUTPUT, width, height, scale)]})


def check_installed(args):
    """Raises suite.Skipped, saying why, where this machine cannot run the scenario."""
    version = compositor_version(args.compositor)
    if version is None:
        raise suite.Skipped(f"{args.compositor} is not installed")
    shown = ".".join(str(part) for part in version)
    works = offers_all(args.compositor)
    wanted = ".".join(str(part) for part in WORKS_FROM[args.compositor])
    if args.scenario in OLDER and works:
        raise suite.Skipped(f"{args.compositor} {shown} offers everything the program needs; the "
                      f"refusal is proved on an older one (below {wanted}), as Debian 12 and "
                      "13 have")
    if args.scenario not in OLDER and args.scenario not in ANY_RELEASE and not works:
        raise suite.Skipped(f"{args.compositor} {shown} here; this scenario needs {wanted} or "
                      "later (wlroots 0.20), which Debian forky and unstable have")
    if args.scenario not in OLDER and works and not os.path.exists(args.user):
        raise suite.Skipped("this build has no wlroots path (its machine lacked the protocols)")


# The CTest rows, COMPOSITOR.SCENARIO: on sway every scenario, and the first click at each
# scale at two resolutions; on labwc (the same wlroots) the whole sessions, the refusals, the
# sandbox, the scales where its pointer comes a device pixel off, and an output turned off (sway
# alone can unplug a headless output). A session takes about 20 s.
TABLE = suite.rows(
    *(f"sway.{name}" for name in (*SCENARIOS, *OLDER, *ANY_RELEASE)),
    *(f"sway.scale-{resolution}-{percent}" for resolution in ("2560x1440", "3840x2160")
      for percent in (120, 125, 150, 175, 200, 225)),
    *(f"labwc.{name}" for name in (
        "session", "scaled-125", "hidden-pointer", "refused", "no-xwayland",
        "scale-2560x1440-175", "scale-3840x2160-225", "hidden-at-start-two-outputs",
        "output-turned-off-clicking", "sandboxed")))


def run(args, work, processes):
    args.compositor, _, args.scenario = args.scenario.partition(".")
    if args.compositor not in WORKS_FROM:
        raise Failure(f"no compositor {args.compositor!r}: COMPOSITOR.SCENARIO, COMPOSITOR one "
                      f"of {', '.join(sorted(WORKS_FROM))}")
    check_installed(args)
    if args.scenario in OLDER or args.scenario in ANY_RELEASE:
        {**OLDER, **ANY_RELEASE}[args.scenario](args, work, processes)
        return
    scenario, options = scenario_named(args.scenario)
    layout = options.get("layout")
    bed = WlrSession(processes, work, args.user, compositor=args.compositor,
                     outputs=len(layout) if layout else options.get("outputs", 1))
    bed.video = options.get("video", MAIN_OUTPUT)
    if layout:
        bed.lay_out(layout)
    if "scale" in options:
        bed.set_scale(options["scale"])
    print(f"{args.compositor} {'.'.join(map(str, compositor_version(args.compositor)))}"
          f", the program's output {bed.video} of {bed.user_size} at scale "
          f"{bed.scale:g}")
    run_scenario(processes, args, work, bed, scenario, args.scenario)


if __name__ == "__main__":
    suite.main(__doc__, TABLE, run, ("--verrimot", "--user", "--resources", "--artifacts"),
               prefix="verrimot-wlr-", suite="wlr")
