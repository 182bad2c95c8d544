"""What verrimot's ticks cost the whole desktop session, on X11 (Xvfb), in GNOME's Wayland
session, in KDE Plasma's and in sway's (the headless sessions of tests/harness/gnome_bed.py,
kde_bed.py and wlr_bed.py), side by side.

    desktops.py --verrimot PATH --listener PATH --kde-user PATH --wlr-user PATH
                --resources DIR --work DIR --out FILE [--ticks N]

sway 1.12 (wlroots 0.20) is in Debian forky and unstable only, and the wlroots path only in a
build made where its protocols' files are: elsewhere sway's column says it was not measured, and
why.

Each desktop runs one session: the user dismisses the notice, lets the ticks pass, moves the
pointer by one pixel and dismisses the farewell. In GNOME's session a video plays full screen in
Firefox meanwhile (tests/harness/firefox_player.py), hiding the pointer, as the video of a
streaming site does; on X11 and KDE Plasma the player is a still window. Over the watched ticks
(half a period after the first click to half a period after the last one) it counts:

- verrimot alone: its CPU time (its CPU-time clock, all threads) and its voluntary context
  switches, per tick; and, over SYSCALL_TICKS ticks of their own before the watch, its system
  calls per tick (strace, syscalls.py);
- the whole session: the same CPU time and all context switches (voluntary and not) of every
  process of the desktop: on X11 the X server and verrimot; on GNOME the session bus,
  PipeWire, WirePlumber, mutter with its Xwayland, and verrimot; on KDE Plasma the session bus,
  PipeWire, WirePlumber, KWin with its Xwayland, and verrimot; on sway the session bus, sway
  with its Xwayland, and verrimot. The scripted users, the click
  listener and the Wayland player window are the test's instruments and stay out.

The headless compositors compose in software (no GPU here), so the GNOME and KDE figures are an
upper bound for a desktop whose compositor draws on a GPU. Run by bench/run.sh with Debian's
python3, whose GObject bindings the beds need, and tests/harness on PYTHONPATH.

GNOME's session then measures how late before a tick a move may come and still stop it: on the
same bed and video, one short run of the program for each offset, the user's one-pixel move that
long before the second tick (or after it: then the third tick must stop), and whether that tick
clicked. The tick's time is known to a millisecond or so from mutter's idle monitor, whose idle
time restarts with the program's first click.
"""

import argparse
import datetime
import os
import shutil
import subprocess
import time

import desktop
import suite
from desktop import Failure
from timeline import CLOSING_PAUSE, FIRST_TICK, PERIOD, TITLE
from sampler import cpu_clock, descendants, read_status, resident_split
from xinput import Listener
import syscalls

SCREEN = (1920, 1080)
# Ticks whose system calls strace counts, before the watch: two periods of GNOME's looks, one
# every ten seconds.
SYSCALL_TICKS = 8


def tree(roots):
    """The pids of roots and all their descendants."""
    found = []
    for root in roots:
        found.append(root)
        found += descendants(root)
    return found


def counters(pids):
    """(CPU seconds, voluntary switches, {thread: all its switches}) summed over pids; the CPU
    time is each process's clock, all its threads, ended ones included."""
    cpu = voluntary = 0
    threads = {}
    for pid in pids:
        try:
            cpu += time.clock_gettime_ns(cpu_clock(pid))
            tids = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for tid in tids:
            status = read_status(f"{pid}/task/{tid}",
                                 ("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"))
            mine = status.get("voluntary_ctxt_switches", 0)
            voluntary += mine
            threads[tid] = mine + status.get("nonvoluntary_ctxt_switches", 0)
    return cpu / 1e9, voluntary, threads


def switches_between(before, after):
    """Context switches of the threads that lived through both counts."""
    return sum(after[tid] - before[tid] for tid in after if tid in before)


def command(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


class Watch:
    """The counters of verrimot and of the session's processes at the watch's two bounds."""

    def __init__(self, program, session_roots):
        self.program, self.session_roots = program, session_roots
        self.marks = []
        self.syscalls = None  # a syscalls.Window of its own ticks

    def mark(self):
        if self.program:
            self.peak_rss = read_status(self.program, ("VmHWM",)).get("VmHWM", 0) * 1024
            self.resident = resident_split(self.program)
        pids = tree(self.session_roots)
        self.names = {pid: command(pid) for pid in pids}
        self.marks.append((counters([self.program]) if self.program else (0, 0, {}),
                           {pid: counters([pid]) for pid in pids}))

    def per_tick(self, ticks):
        (own0, all0), (own1, all1) = self.marks
        # Processes that lived through the whole watch; one that started or ended inside it
        # would count its whole life or nothing.
        both = [pid for pid in all1 if pid in all0]
        by_process = {}
        for pid in both:
            cpu = (all1[pid][0] - all0[pid][0]) / ticks
            switches = switches_between(all0[pid][2], all1[pid][2]) / ticks
            name = "verrimot" if pid == self.program else self.names.get(pid, "?")
            old = by_process.get(name, (0.0, 0.0))
            by_process[name] = (old[0] + cpu, old[1] + switches)
        return {"peak_rss": getattr(self, "peak_rss", 0),
                "resident": getattr(self, "resident", None),
                "own_cpu": (own1[0] - own0[0]) / ticks,
                "own_wakeups": (own1[1] - own0[1]) / ticks,
                "syscalls": syscalls.per_tick(self.syscalls, SYSCALL_TICKS),
                "syscalls_by_name": syscalls.summary(self.syscalls, SYSCALL_TICKS),
                "syscalls_why_not": self.syscalls.why_not if self.syscalls else None,
                "by_process": by_process}


def baseline(roots, seconds, settle=5.0):
    """The session's own cost per period with nothing happening but a video that plays, before
    verrimot starts (once it has settled after its start) or after it ended: what its daemons
    spend anyway."""
    time.sleep(settle)
    idle = Watch(None, roots)
    idle.mark()
    time.sleep(seconds)
    idle.mark()
    return idle.per_tick(seconds / PERIOD)


def sleep_until(moment):
    time.sleep(max(0.0, moment - time.monotonic()))


def more_clicks(clicks_since, after, count):
    """The times of the count clicks that come after the click at after."""
    return desktop.wait_until(f"{count} more clicks",
                              lambda: clicks_since(after + 0.1)[:count]
                              if len(clicks_since(after + 0.1)) >= count else None,
                              count * PERIOD + 5)


def watch_ticks(watch, clicks_since, dismissed, ticks, log):
    """From the notice's dismissal: waits for the second click; counts the system calls of
    SYSCALL_TICKS ticks, from half a period after it to half a period after the last of them
    (into log); then marks half a period after that, waits for ticks more clicks and marks half
    a period after the last. Returns the time of the last click."""
    first = desktop.wait_until("the first click", lambda: clicks_since(dismissed)[:1],
                               FIRST_TICK + 5)[0]
    # From the second click on: the first follows the program's own placement, whose input
    # the paths are still settling (on X11 the server records a motion of XTest's pointer on
    # the spot, which the next read asks about).
    first = more_clicks(clicks_since, first, 1)[-1]
    sleep_until(first + PERIOD / 2)
    window = syscalls.Window(watch.program, log)
    window.start()
    first = more_clicks(clicks_since, first, SYSCALL_TICKS)[-1]
    sleep_until(first + PERIOD / 2)
    window.stop()
    watch.syscalls = window
    watch.mark()
    clicks = more_clicks(clicks_since, first, ticks)
    sleep_until(clicks[-1] + PERIOD / 2)
    watch.mark()
    return clicks[-1]


def x11_session(args, work, ticks):
    with desktop.Processes() as processes:
        home = desktop.alsa_capture_home(os.path.join(work, "home"),
                                         os.path.join(work, "cue.raw"))
        # The session counted is the X server and the program: no bus, which nothing in it
        # needs.
        xvfb = desktop.Xvfb(processes, *SCREEN, log=subprocess.DEVNULL, bus=False, home=home)
        env = dict(xvfb.env(), NO_AT_BRIDGE="1")
        listener = Listener(processes, args.listener, env, os.path.join(work, "input.log"))
        idle = baseline([xvfb.process.pid], ticks * PERIOD)
        program = processes.start([args.verrimot], env=env)
        watch = Watch(program.pid, [xvfb.process.pid, program.pid])
        notice = desktop.wait_for_window(xvfb.display, TITLE, 15)
        dismissed = time.monotonic()
        desktop.dismiss_window(xvfb.display, notice)

        def clicks_since(since):
            return [e.time for e in listener.events("press", since, code=1)]

        last = watch_ticks(watch, clicks_since, dismissed, ticks,
                           os.path.join(work, "strace.log"))
        sleep_until(last + PERIOD / 2 + 0.15)
        x, y = desktop.click_point(*SCREEN)
        desktop.move_pointer(xvfb.display, x + 1, y)
        farewell = desktop.wait_for_window(xvfb.display, TITLE, PERIOD + 5)
        desktop.dismiss_window(xvfb.display, farewell)
        code = desktop.wait_for_exit(program, CLOSING_PAUSE + 5, "verrimot to end")
        if code != 0:
            raise Failure(f"verrimot ended with exit code {code} on X11")
        return watch.per_tick(ticks), idle


def wayland_watch(run, bed_name, daemons, ticks, log, player=None):
    """One session on a Wayland bed: the daemons' idle cost first, then the watched ticks of
    verrimot and the whole session, the user's one-pixel move and the farewell. player is one
    that already plays (it plays through the idle cost too), else the bed's window is started
    once the notice is dismissed. log: strace's."""
    idle = baseline(daemons, ticks * PERIOD)
    run.start()
    watch = Watch(run.process.pid, daemons + [run.process.pid])
    notice, _ = run.wait_for_box("the start-up notice", 20)
    dismissed = run.dismiss(notice, "the start-up notice")
    if player is None:
        run.start_player()
    else:
        run.player = player

    def clicks_since(since):
        return [press[0] for press in run.player.clicks(since)]

    last = watch_ticks(watch, clicks_since, dismissed, ticks, log)
    sleep_until(last + PERIOD / 2 + 0.15)
    x, y = run.bed.click_point()
    run.user.move(x + 1, y)
    farewell, _ = run.wait_for_box("the farewell box", PERIOD + 5)
    run.dismiss(farewell, "the farewell box")
    code, _ = run.wait_for_end(CLOSING_PAUSE + 5, "verrimot to end")
    if code != 0:
        raise Failure(f"verrimot ended with exit code {code} on {bed_name}")
    if player is not None:
        # What a playing video costs the session moves with the machine's load: its cost once
        # more after verrimot, and the mean of the two.
        idle = mean_of(idle, baseline(daemons, ticks * PERIOD))
    return watch.per_tick(ticks), idle


def mean_of(first, second):
    """The mean of two baselines' figures, process by process."""
    names = set(first["by_process"]) | set(second["by_process"])
    zero = (0.0, 0.0)
    return dict(first, by_process={
        name: tuple((a + b) / 2 for a, b in zip(first["by_process"].get(name, zero),
                                                second["by_process"].get(name, zero)))
        for name in names})


class Options:
    """What the beds' run of the program takes of the command line."""

    def __init__(self, args):
        self.verrimot, self.resources = args.verrimot, args.resources


# The user's one-pixel moves, in milliseconds before the tick they should stop; negative: after
# a tick, so that the next one should stop.
MOVE_OFFSETS = (200, 100, 50, 20, 10, 5, 2, -1, -3, -10)


def move_before_tick(run, player, offset):
    """One run of verrimot: the user moves one pixel offset milliseconds before the second tick
    (after it, for a negative offset, so that the third tick is the one to stop). Returns what
    the ticks from that one on did: "stopped", or "clicked at (x, y)" for each tick that clicked
    all the same, until one stopped."""
    run.start()
    notice, _ = run.wait_for_box("the start-up notice", 20)
    dismissed = run.dismiss(notice, "the start-up notice")
    run.player = player
    desktop.wait_until("the first click", lambda: player.clicks(dismissed)[:1], FIRST_TICK + 5)
    # The first click's release is the last input mutter saw: the tick plus a millisecond.
    first = run.user.last_input()
    due = first + PERIOD if offset > 0 else first + 2 * PERIOD
    sleep_until(due - offset / 1000 - (PERIOD if offset < 0 else 0))
    x, y = run.bed.click_point()
    run.user.move(x + 1, y)
    outcome = []
    for tick in range(3):
        # A tick that stops opens the farewell instead of clicking.
        time.sleep(max(0.0, due + tick * PERIOD + 1.5 - time.monotonic()))
        clicked = player.clicks(due + tick * PERIOD - 0.3)
        if not clicked:
            outcome.append("stopped")
            break
        outcome.append(f"clicked at {clicked[0][3]}")
        if tick == 1:
            run.user.move(x + 2, y)  # a second move, the last tick's to stop
    farewell, _ = run.wait_for_box("the farewell box", 2 * PERIOD + 5)
    run.dismiss(farewell, "the farewell box")
    code, _ = run.wait_for_end(CLOSING_PAUSE + 5, "verrimot to end")
    if code != 0:
        raise Failure(f"verrimot ended with exit code {code} in a run of the move's latency")
    return ", then ".join(outcome)


def gnome_session(args, work, ticks):
    # The GNOME bed, its player and its user, with Debian's GObject bindings.
    from firefox_player import FirefoxPlayer
    from gnome_bed import GnomeSession
    from wayland_session import WaylandRun

    with desktop.Processes() as processes:
        # Bare mutter, as the published figures were measured.
        bed = GnomeSession(processes, work, monitors=(SCREEN,), shell=False)
        run = WaylandRun(processes, Options(args), work, bed)
        player = FirefoxPlayer(processes, bed, work, prompts=False)
        daemons = [bed.bus_process.pid, bed.pipewire.pid, bed.wireplumber.pid, bed.mutter.pid]
        figures = wayland_watch(run, "GNOME", daemons, ticks, os.path.join(work, "strace.log"),
                                player=player)
        latency = {}
        for offset in MOVE_OFFSETS:
            folder = os.path.join(work, f"move{offset}")
            os.makedirs(folder)
            moves = WaylandRun(processes, Options(args), folder, bed)
            latency[offset] = move_before_tick(moves, player, offset)
            moves.user.close()
            print(f"  a move {abs(offset)} ms {'before' if offset > 0 else 'after'} a tick: "
                  f"{latency[offset]}", flush=True)
        figures[0]["move_latency"] = latency
        return figures


def kde_session(args, work, ticks):
    from kde_bed import KdeSession
    from wayland_session import WaylandRun

    with desktop.Processes() as processes:
        bed = KdeSession(processes, work, args.kde_user, grants=[args.verrimot], size=SCREEN)
        run = WaylandRun(processes, Options(args), work, bed)
        daemons = [bed.bus_process.pid, bed.pipewire.pid, bed.wireplumber.pid, bed.kwin.pid]
        return wayland_watch(run, "KDE Plasma", daemons, ticks, os.path.join(work, "strace.log"))


def wlr_session(args, work, ticks):
    from wlr_bed import WlrSession
    from wayland_session import WaylandRun

    with desktop.Processes() as processes:
        bed = WlrSession(processes, work, args.wlr_user, compositor="sway")
        run = WaylandRun(processes, Options(args), work, bed)
        daemons = [bed.bus_process.pid, bed.compositor.pid]
        return wayland_watch(run, "sway", daemons, ticks, os.path.join(work, "strace.log"))


def wlr_missing(args):
    """Why sway's column cannot be measured here, or None."""
    from wlr_bed import compositor_version

    version = compositor_version("sway")
    if version is None or version < (1, 12):
        return "sway 1.12 is not installed here"
    if not os.path.exists(args.wlr_user):
        return "this build has no wlroots path"
    return None


# WirePlumber on this headless machine keeps waking some 40 times a second whatever happens
# (no logind, no devices to watch), far above anything a tick costs; it is shown on its own.
NOISY = "wireplumber"
# The compositor and PipeWire, whose extra work for verrimot (a screen cast's frames, its
# input) is what the program costs the desktop beyond itself.
COMPOSITOR = {"gnome": ("mutter", "pipewire"), "kde": ("kwin_wayland", "pipewire"),
              "wlr": ("sway",)}


DESKTOPS = [("x11", "X11 (Xvfb)"), ("gnome", "GNOME on Wayland (headless mutter)"),
            ("kde", "KDE Plasma on Wayland (headless KWin)"),
            ("wlr", "sway 1.12 on Wayland (headless wlroots)")]


def markdown(measured, idle, ticks, started, missing=None):
    def ms(seconds):
        return f"{1000 * seconds:.3f} ms"

    def session(figures, key):
        return sum(values[key] for name, values in figures["by_process"].items()
                   if name != NOISY)

    def noisy(figures, key):
        return figures["by_process"].get(NOISY, (0.0, 0.0))[key]

    def row(label, cell, wayland_only=False, pipewire=False):
        return [label] + ["—" if (wayland_only and name == "x11") or name not in measured
                          or (pipewire and name == "wlr") else cell(name)
                          for name, _ in DESKTOPS]

    def extra(d):
        names = COMPOSITOR[d]
        watching = sum(measured[d]["by_process"].get(n, (0.0, 0.0))[0] for n in names)
        before = sum(idle[d]["by_process"].get(n, (0.0, 0.0))[0] for n in names)
        per_second = (watching - before) / PERIOD
        return f"{1000 * per_second:+.1f} ms per s = {100 * per_second:+.2f} % of a core"

    rows = [
        row("verrimot: CPU per tick", lambda d: ms(measured[d]["own_cpu"])),
        row("verrimot: wakeups per tick (voluntary switches, all its threads)",
            lambda d: f"{measured[d]['own_wakeups']:.1f}"),
        row(f"verrimot: system calls per tick (strace, all its threads, {SYSCALL_TICKS} ticks "
            "of their own)",
            lambda d: f"not measured ({measured[d]['syscalls_why_not']})"
            if measured[d]["syscalls"] is None else f"{measured[d]['syscalls']:.1f}"),
        row("verrimot: peak RSS (VmHWM, at the end of the watch)",
            lambda d: f"{measured[d]['peak_rss'] / 1e6:.1f} MB"),
        row("verrimot: resident at the end of the watch, shared file pages (libraries' code, "
            "fonts) + its own (anonymous)",
            lambda d: "—" if measured[d]["resident"] is None
            else f"{measured[d]['resident'][0] / 1e6:.1f} MB + "
                 f"{measured[d]['resident'][1] / 1e6:.1f} MB"),
        row("whole session: CPU per tick", lambda d: ms(session(measured[d], 0))),
        row("whole session: context switches per tick",
            lambda d: f"{session(measured[d], 1):.1f}"),
        row("the compositor and PipeWire (mutter, kwin_wayland, sway; PipeWire): extra CPU "
            "while verrimot watches", extra, wayland_only=True),
        row("whole session without verrimot (GNOME: the video playing, before and after "
            "verrimot; else nothing moving, before): CPU per 2.5 s",
            lambda d: ms(session(idle[d], 0))),
        row("whole session without verrimot: context switches per 2.5 s",
            lambda d: f"{session(idle[d], 1):.1f}"),
        row("WirePlumber apart: CPU, context switches per 2.5 s (while watching; before)",
            lambda d: f"{ms(noisy(measured[d], 0))}, {noisy(measured[d], 1):.0f}; "
                      f"{ms(noisy(idle[d], 0))}, {noisy(idle[d], 1):.0f}", wayland_only=True,
            pipewire=True),
    ]
    lines = [f"Measured {started:%Y-%m-%d %H:%M %Z}, {ticks} ticks watched on each desktop. "
             "Whole session on X11: Xvfb and verrimot; on GNOME: dbus-daemon, PipeWire, mutter "
             "--headless with its Xwayland, and verrimot, while a video plays full screen in "
             "Firefox; on KDE Plasma: dbus-daemon, PipeWire, "
             "kwin_wayland --virtual with its Xwayland, and verrimot (WirePlumber apart); on "
             "sway: dbus-daemon, sway with its Xwayland, and verrimot (no PipeWire). The "
             "headless compositors compose in software: their figures are an upper bound."
             + (f" sway was not measured: {missing}." if missing else ""), "",
             "| figure | " + " | ".join(title for _, title in DESKTOPS) + " |",
             "|---" * (len(DESKTOPS) + 1) + "|"]
    lines += [f"| {' | '.join(cells)} |" for cells in rows]
    latency = measured.get("gnome", {}).get("move_latency")
    if latency:
        x, y = desktop.click_point(*SCREEN)
        lines += ["", f"GNOME, the video playing: a one-pixel move from the click point ({x}, "
                  f"{y}) made so long before a tick (or after it: then the tick after), and what "
                  "the ticks from that one on did.", "", "| the move | the ticks |", "|---|---|"]
        lines += [f"| {abs(o)} ms {'before' if o > 0 else 'after'} | {what} |"
                  for o, what in latency.items()]
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    for option in ("--verrimot", "--listener", "--kde-user", "--resources", "--work", "--out"):
        parser.add_argument(option, required=True)
    parser.add_argument("--wlr-user", default="", help="tests/harness' wlr_user, where built")
    parser.add_argument("--ticks", type=int, default=12, help="watched ticks per desktop")
    parser.add_argument("--only", default=",".join(name for name, _ in DESKTOPS),
                        help="the desktops to run, comma-separated (x11,gnome,kde)")
    args = parser.parse_args()
    started = datetime.datetime.now().astimezone()
    measured, idle = {}, {}
    missing = wlr_missing(args)
    sessions = [("x11", x11_session), ("gnome", gnome_session), ("kde", kde_session)]
    if missing:
        print(f"wlr: not measured: {missing}", flush=True)
    else:
        sessions.append(("wlr", wlr_session))
    for name, run in [(name, run) for name, run in sessions if name in args.only.split(",")]:
        work = os.path.join(args.work, name)
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        print(f"{name}: one session with {args.ticks} ticks watched", flush=True)
        measured[name], idle[name] = run(args, work, args.ticks)
        if measured[name]["syscalls"] is not None:
            print(f"  system calls per tick: {measured[name]['syscalls']:.1f}: "
                  f"{measured[name]['syscalls_by_name']}")
        for what, figures in (("per tick", measured[name]), ("per period, idle", idle[name])):
            for process, (cpu, switches) in sorted(figures["by_process"].items(),
                                                   key=lambda item: -item[1][0]):
                print(f"  {what}: {process}: {1000 * cpu:.3f} ms, {switches:.1f} switches")
    text = markdown(measured, idle, args.ticks, started, missing)
    with open(args.out, "w") as f:
        f.write(text)
    print()
    print(text, end="")


if __name__ == "__main__":
    suite.report("desktops", main)
