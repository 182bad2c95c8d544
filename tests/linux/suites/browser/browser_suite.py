"""End-to-end scenarios of verrimot keeping a real browser's video playing.

    PYTHONPATH=tests/harness browser_suite.py SCENARIO --verrimot PATH --listener PATH
                                              --page PATH --resources DIR --artifacts DIR

Each scenario runs on an X11 desktop of its own (x11_bed.py: an Xvfb with its bus and PipeWire),
under a real EWMH window manager, with Debian's Chromium (found on the PATH) full screen in
kiosk mode on player.html: a "video" that advances while it plays and a "Continue watching"
prompt, every few seconds of play, that pauses it until its button is clicked. The page reports
its state in its title, read from outside the browser through the window's name (xprop -spy
keeps a history of it). xi_listener (tests/harness) logs the presses that reach the X server;
its buttons are physical ones, the page's are logical.

A scripted user dismisses the program's notice with an XTest Return, as a keyboard would, lets
the ticks click several periods, then moves the pointer by one pixel and dismisses the farewell
box the same way. The session's sound is PipeWire's, as on a Debian desktop, and the cues must
have played whole through it (pipewire_sound.py). On a failure the screen, the title history
and the logs are saved under the artifacts folder.
"""

import os
import subprocess
import threading
import time

import desktop
import suite
import x11_bed
from checks import WAIT, expect_cues
from desktop import Failure, expect
from timeline import CLOSING_PAUSE, FIRST_TICK, PERIOD

WIDTH, HEIGHT = 1920, 1080
TICKS = 10  # how many clicks a session watches: about 22 s of play after the first

# Tolerances for a machine that other tests share.
DELIVERY = 0.3  # from a click reaching the X server to the page's handler having run
TITLE_LAG = 0.5  # from the page writing its title to the suite reading it
LATE = 1.0  # how much later than due a tick or box may come


# --- the page's state, read through its window title ----------------------------------------


class PageState:
    """One title of player.html: its fields by name, times in seconds of page time."""

    def __init__(self, title):
        self.title = title
        words = title.removesuffix(" - Chromium").split()
        if not words or words[0] != "player":
            raise ValueError(f"not the player's title: {title!r}")
        fields = dict(w.split("=", 1) for w in words[1:] if "=" in w)
        self.playing = "playing" in words
        self.t = float(fields["t"])
        self.at = float(fields["at"])
        self.primary = int(fields["primary"])
        self.other = int(fields["other"])
        self.menus = int(fields["menus"])
        self.prompts = []  # (shown, dismissed or None)
        if fields["shown"] != "-":
            for item in fields["shown"].split(","):
                shown, dismissed = item.split("-")
                self.prompts.append((float(shown), None if dismissed == "open"
                                     else float(dismissed)))

    def presses(self):
        return self.primary + self.other


class TitleHistory:
    """Every name the browser's window took, with the CLOCK_MONOTONIC time it was read, from
    one lasting `xprop -spy` (a change is seen at once, without polling)."""

    def __init__(self, processes, display, window, log_path):
        self.log_path = log_path
        self._lock = threading.Lock()
        self._entries = []  # (time read, PageState)
        self._spy = processes.start(["xprop", "-id", str(window), "-notype", "-spy",
                                     "_NET_WM_NAME"], env=dict(os.environ, DISPLAY=display),
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        threading.Thread(target=self._read, daemon=True).start()
        desktop.wait_until("the first title of the player", self.entries, 30)

    def _read(self):
        with open(self.log_path, "w") as log:
            for raw in self._spy.stdout:
                seen = time.monotonic()
                line = raw.decode("utf-8", "replace").rstrip("\n")
                log.write(f"{seen:.3f} {line}\n")
                log.flush()
                if '"' not in line:
                    continue
                try:
                    state = PageState(line[line.index('"') + 1:line.rindex('"')])
                except (ValueError, KeyError):
                    continue
                with self._lock:
                    self._entries.append((seen, state))

    def entries(self, since=float("-inf")):
        with self._lock:
            return [(seen, s) for seen, s in self._entries if seen >= since]

    def latest(self):
        return self.entries()[-1][1]

    def page_to_monotonic(self):
        """The offset from page time to CLOCK_MONOTONIC: the least delay between a title's own
        time and its reading is the closest estimate."""
        return min(seen - state.at for seen, state in self.entries())


# --- one run: the bed with its window manager and the browser, the program ----------------


class BrowserRun(x11_bed.X11Run):
    """The program on an X11 bed (x11_bed.X11Bed) under window_manager, with the pointer
    mapping mapping (or the default one), and Chromium on the page once start_browser() is
    called. A box need not have the focus here (the page is the user's to watch, the box is
    above it): one the window manager did not make active is noted and activated, as a user's
    click on it would."""

    def __init__(self, processes, args, work, window_manager, mapping):
        bed = x11_bed.X11Bed(processes, work, WIDTH, HEIGHT, args.listener, mapping=mapping,
                             window_manager=window_manager)
        bed.kept.append("titles.txt")
        super().__init__(processes, args, work, bed)
        self.browser_window = None
        self.titles = None
        self.notes = []

    def close(self):
        """Nothing the run holds outlives the processes."""

    def note(self, text):
        """Something seen about the desktop that the suite tolerates but a reader should know."""
        print(f"note: {text}")
        self.notes.append(text)

    def start_browser(self):
        """Chromium in kiosk mode on the page; returns once its window is full screen, active,
        and the page reports its state."""
        window = self.bed.start_chromium(self.args.page, "^player ")
        self.titles = TitleHistory(self.processes, self.display, window,
                                   os.path.join(self.work, "titles.txt"))
        self.browser_window = window

    def dismiss(self, box, what):
        """Presses Return as a user would once the box has the focus: an XTest key, to whichever
        window has it. The box must be above the browser."""
        self.bed.expect_window_manager()
        desktop.wait_until(f"{what} to be mapped and placed", lambda: desktop.window_shown(
            self.display, box), 15)
        time.sleep(0.3)  # the window manager's own handling of a new window
        stacking = desktop.stacking_order(self.display)
        x, y, w, h = desktop.window_geometry(self.display, box)
        print(f"{what}: {w}x{h} at {x},{y}; "
              f"{'topmost' if stacking[-1:] == [box] else 'not topmost'} of {len(stacking)} "
              f"clients; centre {x + w // 2},{y + h // 2} (screen centre {WIDTH // 2},"
              f"{HEIGHT // 2})")
        # Below the full-screen browser the user would never see it.
        expect(box not in stacking or self.browser_window not in stacking
               or stacking.index(box) > stacking.index(self.browser_window),
               f"{what} opened below the full-screen browser")
        active = desktop.active_window(self.display)
        if active != box:
            self.note(f"{what} opened without the focus (active window {active}); activated")
            desktop.activate_window(self.display, box)
        return super().dismiss(box, what)

    def presses(self, since=float("-inf")):
        return self.listener.events("press", since)

    def save_evidence(self, folder):
        self.show_evidence(folder)
        if self.titles is not None and self.titles.entries():
            print(f"the page's last title: {self.titles.latest().title}")


# --- checks on what the page saw ------------------------------------------------------------


def expect_primary_only(run, presses, what):
    """Every press that reached the server arrived at the page as a primary press."""
    want = len(presses)

    def page_caught_up():
        state = run.titles.latest()
        return state if state.presses() >= want else None

    try:
        state = desktop.wait_until(f"the page to see {want} presses", page_caught_up,
                                   DELIVERY + TITLE_LAG)
    except Failure:
        state = run.titles.latest()
    print(f"{what}: the server saw {want} presses "
          f"(buttons {sorted({p.code for p in presses})}, physical); "
          f"the page saw {state.primary} primary, {state.other} other, "
          f"{state.menus} auxclick/contextmenu")
    expect(state.other == 0 and state.menus == 0,
           f"{what}: the page received {state.other} presses of a non-primary button and "
           f"{state.menus} auxclick/contextmenu events: the program's clicks were not primary "
           "clicks")
    expect(state.primary == want, f"{what}: the page received {state.primary} primary presses "
           f"for the {want} presses the server saw")


def expect_prompts_dismissed(state, first_press, last_press):
    """Every prompt shown before the last click was dismissed; those shown after the first
    click within one period of their appearance (the next tick). Times are page times."""
    watched = [(s, d) for s, d in state.prompts if first_press < s < last_press]
    print("prompts shown while the program clicked (shown -> dismissed, page s): "
          + " ".join(f"{s:.2f}->{'open' if d is None else f'{d:.2f}'}" for s, d in watched))
    for shown, dismissed in state.prompts:
        if shown >= last_press:
            continue  # shown after the last click: the user had already stopped the program
        expect(dismissed is not None, f"the prompt shown at {shown:.2f} s was never dismissed")
        if shown > first_press:
            expect(dismissed - shown <= PERIOD + DELIVERY,
                   f"the prompt shown at {shown:.2f} s waited {dismissed - shown:.2f} s, longer "
                   f"than one period ({PERIOD} s)")
    expect(len(watched) >= 2, f"only {len(watched)} prompts appeared between the first and the "
           "last click: too few to show the program keeping the video going")


def expect_video_advanced(run, since, until):
    """Between since and until (CLOCK_MONOTONIC) the video played at its own pace, its time
    growing by the wall time less the prompts' pauses, and no pause was longer than a period:
    a video kept paused by a prompt nobody dismissed does not pass."""
    entries = [(seen, s) for seen, s in run.titles.entries(since) if seen <= until]
    expect(len(entries) >= 2, "the page's title did not change while the program clicked")
    (seen1, s1), (seen2, s2) = entries[0], entries[-1]
    wall = seen2 - seen1
    advanced = s2.t - s1.t
    pauses = [(s, s2.at if d is None else d) for s, d in s2.prompts]
    overlapping = [(max(s, s1.at), min(d, s2.at)) for s, d in pauses if s < s2.at and d > s1.at]
    paused = sum(d - s for s, d in overlapping)
    least = wall - len(overlapping) * (PERIOD + DELIVERY) - 2 * TITLE_LAG
    print(f"the video advanced {advanced:.2f} s in {wall:.2f} s of wall time, "
          f"{len(overlapping)} prompts pausing it for {paused:.2f} s (at least {least:.2f} s "
          "of play expected)")
    expect(advanced >= least, f"the video advanced only {advanced:.2f} s in {wall:.2f} s")
    expect(abs(advanced - (wall - paused)) <= 2 * TITLE_LAG,
           f"the video advanced {advanced:.2f} s while it played for {wall - paused:.2f} s of "
           "wall time")


# --- the scenario ---------------------------------------------------------------------------


def session(run):
    """The whole session with the browser: notice, ticks that keep the video going through
    several prompts, a one-pixel move, farewell, the end with exit code 0, no click after."""
    run.start_browser()
    run.start()
    notice, _ = run.wait_for_box("the start-up notice", 30)
    dismissed = run.dismiss(notice, "the start-up notice")
    point = desktop.click_point(WIDTH, HEIGHT)

    releases = run.listener.wait_for(f"{TICKS} clicks", TICKS, "release", dismissed,
                                     FIRST_TICK + (TICKS - 1) * PERIOD + WAIT)
    presses = run.presses(dismissed)[:TICKS]
    for press in presses:
        expect(press.position == point, f"a click landed at {press.position}, not at {point}")
    expect_primary_only(run, presses, f"after {TICKS} ticks")

    time.sleep(0.5)  # the user moves well after a click and well before the next tick
    at_move = run.titles.latest()
    moved = time.monotonic()
    desktop.move_pointer(run.display, point[0] + 1, point[1])
    farewell, _ = run.wait_for_box("the farewell box after the pointer moved", PERIOD + WAIT)
    farewell_dismissed = run.dismiss(farewell, "the farewell box")
    code = desktop.wait_for_exit(run.process, CLOSING_PAUSE + 3,
                                 "the program to end after the farewell")
    ended = time.monotonic()
    print(f"exit code {code}, {ended - farewell_dismissed:.2f} s after the farewell was "
          "dismissed")
    expect(code == 0, f"the program ended with exit code {code}, expected 0")
    expect(run.stderr() == "", f"the program wrote to standard error: {run.stderr()!r}")
    expect_cues(run, ["act", "deac"])

    expect(not run.presses(moved), f"clicks after the pointer moved: {run.presses(moved)}")
    time.sleep(TITLE_LAG)
    final = run.titles.latest()
    expect((final.presses(), final.menus) == (at_move.presses(), at_move.menus),
           f"the page saw presses after the pointer moved: {at_move.title!r} then "
           f"{final.title!r}")

    offset = run.titles.page_to_monotonic()
    expect_prompts_dismissed(final, presses[0].time - offset, presses[-1].time - offset)
    expect_video_advanced(run, releases[0].time + DELIVERY + TITLE_LAG, moved)
    print(f"the page at the end: {final.title}")
    for text in run.notes:
        print(f"seen on this desktop: {text}")


# name: (window manager, X pointer mapping or None for the default)
SCENARIOS = {
    "xfwm4-kiosk": ("xfwm4", None),
    "openbox-kiosk": ("openbox", None),
    # What a desktop's left-handed mouse setting does: the first and third buttons swapped.
    "left-handed-xfwm4": ("xfwm4", (3, 2, 1)),
}


# The CTest rows: a session takes about 40 s.
TABLE = suite.rows(*SCENARIOS)


def run(args, work, processes):
    if args.scenario not in SCENARIOS:
        raise Failure(f"no scenario {args.scenario}")
    window_manager, mapping = SCENARIOS[args.scenario]
    run = BrowserRun(processes, args, work, window_manager, mapping)
    try:
        session(run)
    except BaseException:
        run.save_evidence(os.path.join(args.artifacts, args.scenario))
        raise
    finally:
        processes.stop_all()
        run.close()


if __name__ == "__main__":
    suite.main(__doc__, TABLE, run,
               ("--verrimot", "--listener", "--page", "--resources", "--artifacts"),
               prefix="verrimot-browser-", suite="browser")
