"""What verrimot's ticks cost the whole desktop session, on X11 (Xvfb) and in GNOME's Wayland
session (the headless GNOME session of tests/gnome), side by side.

    desktops.py --verrimot PATH --listener PATH --resources DIR --work DIR --out FILE
                [--ticks N]

Each desktop runs one session: the user dismisses the notice, lets the ticks pass, moves the
pointer by one pixel and dismisses the farewell. Over the watched ticks (half a period after the
first click to half a period after the last one) it counts:

- verrimot alone: its CPU time (its CPU-time clock, all threads) and its voluntary context
  switches, per tick;
- the whole session: the same CPU time and all context switches (voluntary and not) of every
  process of the desktop: on X11 the X server and verrimot; on GNOME the session bus,
  PipeWire, WirePlumber, mutter with its Xwayland, and verrimot. The scripted user, the
  click listener and the Wayland player window are the test's instruments and stay out.

Headless mutter composes in software (no GPU here), so the GNOME figures are an upper bound for
a desktop whose compositor draws on a GPU. Run by bench/run.sh with Debian's python3, whose
GObject bindings the GNOME user needs.
"""

import argparse
import datetime
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "tests", "e2e"), os.path.join(HERE, "..", "tests", "gnome")]

import desktop  # noqa: E402
from desktop import Failure  # noqa: E402
from sampler import cpu_clock, descendants, read_status  # noqa: E402
from xinput import Listener  # noqa: E402

TITLE = "Verrimot"
PERIOD = 2.5
FIRST_TICK = 8.5
CLOSING_PAUSE = 1.5
SCREEN = (1920, 1080)


def tree(roots):
    """The pids of roots and all their descendants."""
    found = []
    for root in roots:
        found.append(root)
        found += descendants(root)
    return found


def counters(pids):
    """(CPU seconds, voluntary switches, all switches) summed over pids and their threads."""
    cpu = voluntary = switches = 0
    for pid in pids:
        try:
            cpu += time.clock_gettime_ns(cpu_clock(pid))
            threads = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for tid in threads:
            status = read_status(f"{pid}/task/{tid}",
                                 ("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"))
            mine = status.get("voluntary_ctxt_switches", 0)
            voluntary += mine
            switches += mine + status.get("nonvoluntary_ctxt_switches", 0)
    return cpu / 1e9, voluntary, switches


class Watch:
    """The counters of verrimot and of the session's processes at the watch's two bounds."""

    def __init__(self, program, session_roots):
        self.program, self.session_roots = program, session_roots
        self.marks = []

    def mark(self):
        self.marks.append((counters([self.program]), counters(tree(self.session_roots))))

    def per_tick(self, ticks):
        (own0, all0), (own1, all1) = self.marks
        return {"own_cpu": (own1[0] - own0[0]) / ticks,
                "own_wakeups": (own1[1] - own0[1]) / ticks,
                "all_cpu": (all1[0] - all0[0]) / ticks,
                "all_switches": (all1[2] - all0[2]) / ticks}


def sleep_until(moment):
    time.sleep(max(0.0, moment - time.monotonic()))


def watch_ticks(watch, clicks_since, dismissed, ticks):
    """From the notice's dismissal: waits for the first click, marks half a period after
    it, waits for ticks more clicks and marks half a period after the last. Returns the time
    of the last click."""
    first = desktop.wait_until("the first click", lambda: clicks_since(dismissed)[:1],
                               FIRST_TICK + 5)[0]
    sleep_until(first + PERIOD / 2)
    watch.mark()
    clicks = desktop.wait_until(f"{ticks} more clicks",
                                lambda: clicks_since(first + 0.1)[:ticks]
                                if len(clicks_since(first + 0.1)) >= ticks else None,
                                ticks * PERIOD + 5)
    sleep_until(clicks[-1] + PERIOD / 2)
    watch.mark()
    return clicks[-1]


def x11_session(args, work, ticks):
    with desktop.Processes() as processes:
        xvfb = desktop.Xvfb(processes, *SCREEN, log=subprocess.DEVNULL)
        listener = Listener(processes, args.listener, xvfb.display,
                            os.path.join(work, "input.log"))
        home = desktop.alsa_capture_home(os.path.join(work, "home"),
                                         os.path.join(work, "cue.raw"))
        env = dict(xvfb.env(), HOME=home, NO_AT_BRIDGE="1", DBUS_SESSION_BUS_ADDRESS="disabled:")
        program = processes.start([args.verrimot], env=env)
        watch = Watch(program.pid, [xvfb.process.pid, program.pid])
        notice = desktop.wait_for_window(xvfb.display, TITLE, 15)
        dismissed = time.monotonic()
        desktop.dismiss_window(xvfb.display, notice)

        def clicks_since(since):
            return [e.time for e in listener.events("press", since, code=1)]

        last = watch_ticks(watch, clicks_since, dismissed, ticks)
        sleep_until(last + PERIOD / 2 + 0.15)
        x, y = desktop.click_point(*SCREEN)
        desktop.move_pointer(xvfb.display, x + 1, y)
        farewell = desktop.wait_for_window(xvfb.display, TITLE, PERIOD + 5)
        desktop.dismiss_window(xvfb.display, farewell)
        code = desktop.wait_for_exit(program, CLOSING_PAUSE + 5, "verrimot to end")
        if code != 0:
            raise Failure(f"verrimot ended with exit code {code} on X11")
        return watch.per_tick(ticks)


def gnome_session(args, work, ticks):
    import gnome_suite  # the GNOME suite's player and user, with Debian's GObject bindings
    from testbed import GnomeSession

    class Options:
        verrimot, resources = args.verrimot, args.resources

    with desktop.Processes() as processes:
        bed = GnomeSession(processes, work, monitors=(SCREEN,))
        run = gnome_suite.Run(processes, Options, work, bed)
        run.start()
        roots = [bed.bus_process.pid, bed.pipewire.pid, bed.wireplumber.pid, bed.mutter.pid,
                 run.process.pid]
        watch = Watch(run.process.pid, roots)
        notice, _ = run.wait_for_box("the start-up notice", 20)
        dismissed = run.dismiss(notice, "the start-up notice")

        def clicks_since(since):
            return [press[0] for press in run.player.clicks(since)]

        last = watch_ticks(watch, clicks_since, dismissed, ticks)
        sleep_until(last + PERIOD / 2 + 0.15)
        x, y = desktop.click_point(run.player.width, run.player.height)
        run.user.move(x + 1, y)
        farewell, _ = run.wait_for_box("the farewell box", PERIOD + 5)
        run.dismiss(farewell, "the farewell box")
        code, _ = run.wait_for_end(CLOSING_PAUSE + 5, "verrimot to end")
        if code != 0:
            raise Failure(f"verrimot ended with exit code {code} on GNOME")
        return watch.per_tick(ticks)


def markdown(x11, gnome, ticks, started):
    def ms(seconds):
        return f"{1000 * seconds:.3f} ms"

    rows = [
        ("verrimot: CPU per tick", ms(x11["own_cpu"]), ms(gnome["own_cpu"])),
        ("verrimot: wakeups per tick (voluntary switches, all its threads)",
         f"{x11['own_wakeups']:.1f}", f"{gnome['own_wakeups']:.1f}"),
        ("whole session: CPU per tick", ms(x11["all_cpu"]), ms(gnome["all_cpu"])),
        ("whole session: context switches per tick", f"{x11['all_switches']:.1f}",
         f"{gnome['all_switches']:.1f}"),
    ]
    lines = [f"Measured {started:%Y-%m-%d %H:%M %Z}, {ticks} ticks watched on each desktop; "
             "whole session on X11: Xvfb and verrimot; on GNOME: dbus-daemon, PipeWire, "
             "WirePlumber, mutter --headless with Xwayland, and verrimot. Headless mutter "
             "composes in software: its figures are an upper bound.", "",
             "| figure | X11 (Xvfb) | GNOME on Wayland (headless mutter) |", "|---|---|---|"]
    lines += [f"| {' | '.join(row)} |" for row in rows]
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    for option in ("--verrimot", "--listener", "--resources", "--work", "--out"):
        parser.add_argument(option, required=True)
    parser.add_argument("--ticks", type=int, default=12, help="watched ticks per desktop")
    args = parser.parse_args()
    started = datetime.datetime.now().astimezone()
    measured = {}
    for name, run in (("x11", x11_session), ("gnome", gnome_session)):
        work = os.path.join(args.work, name)
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        print(f"{name}: one session with {args.ticks} ticks watched", flush=True)
        measured[name] = run(args, work, args.ticks)
    text = markdown(measured["x11"], measured["gnome"], args.ticks, started)
    with open(args.out, "w") as f:
        f.write(text)
    print()
    print(text, end="")


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print(f"FAILED: {failure}")
        sys.exit(1)
