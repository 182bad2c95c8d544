"""End-to-end scenarios of verrimot in the sessions of compositors built on wlroots, each on a
headless sway or labwc of its own (tests/harness/wlr_bed.py: a private session bus, the
compositor as an unprivileged user, its Xwayland).

    wlr_suite.py SCENARIO --compositor sway|labwc --verrimot PATH --user PATH --resources DIR
                 --artifacts DIR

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

import argparse
import os
import sys
import tempfile
import time

import desktop
import wayland_session
from checks import LATE, end_after_farewell
from desktop import Failure, expect
from notification_server import NotificationServer
from timeline import FIRST_TICK, PERIOD, TITLE, no_xwayland, sessions_it_works_in
from wayland_session import (expect_clicks, farewell_at_next_tick, run_scenario,
                             start_to_video, told_without_a_box, watched_session)
from wlr_bed import MAIN_OUTPUT, WlrSession, compositor_version

SKIPPED = 77
# The first releases measured to offer the virtual pointer v2 and image copy capture's cursor
# sessions on an output source.
WORKS_FROM = {"sway": (1, 12), "labwc": (0, 20)}


class Skipped(Exception):
    pass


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


SCENARIOS = {
    "session": (session, {}),
    "scaled-125": (scaled, {"scale": 1.25}),
    "hidden-pointer": (hidden_pointer, {}),
    "second-output": (second_output, {"outputs": 2}),
    "bus-dies": (bus_dies, {}),
    "second-start": (second_start, {}),
    **{name: (layout_changed(change), {}) for name, change in LAYOUT_CHANGES.items()},
}
OLDER = {"refused": refused}
# The scenarios for every release, whose outcome differs as the compositor offers all or not.
ANY_RELEASE = {"no-xwayland": without_xwayland}


def offers_all(compositor):
    """Whether the installed compositor offers all the program needs."""
    return compositor_version(compositor) >= WORKS_FROM[compositor]


def check_installed(args):
    """Raises Skipped, saying why, where this machine cannot run the scenario."""
    version = compositor_version(args.compositor)
    if version is None:
        raise Skipped(f"{args.compositor} is not installed")
    shown = ".".join(str(part) for part in version)
    works = offers_all(args.compositor)
    wanted = ".".join(str(part) for part in WORKS_FROM[args.compositor])
    if args.scenario in OLDER and works:
        raise Skipped(f"{args.compositor} {shown} offers everything the program needs; the "
                      f"refusal is proved on an older one (below {wanted}), as Debian 12 and "
                      "13 have")
    if args.scenario in SCENARIOS and not works:
        raise Skipped(f"{args.compositor} {shown} here; this scenario needs {wanted} or "
                      "later (wlroots 0.20), which Debian forky and unstable have")
    if args.scenario not in OLDER and works and not os.path.exists(args.user):
        raise Skipped("this build has no wlroots path (its machine lacked the protocols)")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("scenario", choices=[*SCENARIOS, *OLDER, *ANY_RELEASE])
    parser.add_argument("--compositor", choices=sorted(WORKS_FROM), required=True)
    for option in ("--verrimot", "--user", "--resources", "--artifacts"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    try:
        check_installed(args)
    except Skipped as why:
        print(f"SKIPPED: wlr.{args.compositor}.{args.scenario} did not run: {why}.")
        sys.exit(SKIPPED)

    with tempfile.TemporaryDirectory(prefix="verrimot-wlr-") as work:
        with desktop.Processes() as processes:
            if args.scenario in OLDER or args.scenario in ANY_RELEASE:
                {**OLDER, **ANY_RELEASE}[args.scenario](args, work, processes)
            else:
                scenario, options = SCENARIOS[args.scenario]
                bed = WlrSession(processes, work, args.user, compositor=args.compositor,
                                 outputs=options.get("outputs", 1))
                if "scale" in options:
                    bed.set_scale(options["scale"])
                print(f"{args.compositor} {'.'.join(map(str, compositor_version(args.compositor)))}"
                      f", the program's output {MAIN_OUTPUT} of {bed.user_size}")
                run_scenario(processes, args, work, bed, scenario, args.scenario)
    print("passed")


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print(f"FAILED: {failure}")
        sys.exit(1)
