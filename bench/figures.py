"""The figures of a measured session, and the table that sets Verrimot's beside the peer's.

Phases, on the clock of the X server's input events (CLOCK_MONOTONIC):
- the whole session: from the program's start to its end;
- the start-up pauses: from the key that dismisses the notice to just before the first click
  (the 5 s and 1 s pauses, the placement, the activation cue and the first period);
- the watch: from half a period after the first click to half a period after the last one,
  when both programs sleep, so each tick in between is counted whole;
- the closing pause: from the key that dismisses the farewell to the end of the process.
"""

import bisect
import statistics

import syscalls
from sampler import TICKS_PER_SECOND
from session import FIRST_TICK, PERIOD, SYSCALL_TICKS

# The start-up phase ends this much before the first click, so the click's own work is left
# to the ticks.
BEFORE_FIRST_CLICK = 0.05
# Verrimot's targets (see bench/README.md).
RSS_TARGET_BYTES = 10_000_000
CPU_TIMES_BELOW = 8
SWITCHES_PER_TICK = 2
SYSCALLS_PER_TICK = 4


def sample_at(samples, moment):
    """The last sample taken at or before moment (the first one if none was)."""
    index = bisect.bisect_right([s.time for s in samples], moment)
    return samples[max(index - 1, 0)]


def between(samples, start, end, field):
    return getattr(sample_at(samples, end), field) - getattr(sample_at(samples, start), field)


class Figures:
    """Everything the table shows for one session, in seconds, counts and bytes."""

    def __init__(self, session):
        s, samples = session, session.samples
        self.name = s.name
        self.session_cpu = samples[-1].cpu
        self.session_wall = s.ended - s.launched
        # The same sum as /proc/PID/stat has it, tick-sampled in 10 ms steps, to show beside.
        self.session_ticks = samples[-1].ticks / TICKS_PER_SECOND

        first = s.clicks[0]
        startup_end = first - BEFORE_FIRST_CLICK
        self.startup_wall = startup_end - s.notice_dismissed
        self.startup_cpu = between(samples, s.notice_dismissed, startup_end, "cpu")
        self.closing_wall = s.ended - s.farewell_dismissed
        self.closing_cpu = samples[-1].cpu - sample_at(samples, s.farewell_dismissed).cpu

        watch_from, watch_to = s.watch
        self.watched = sum(1 for t in s.clicks if watch_from < t <= watch_to)
        self.tick_cpu = between(samples, watch_from, watch_to, "cpu") / self.watched
        self.tick_switches = between(samples, watch_from, watch_to, "switches") / self.watched
        self.perf_tick_cpu = self.perf_tick_switches = None
        if s.perf and "task-clock" in s.perf and "context-switches" in s.perf:
            self.perf_tick_cpu = s.perf["task-clock"] / 1000 / self.watched  # perf gives ms
            self.perf_tick_switches = s.perf["context-switches"] / self.watched

        # Counted apart from the watch, over ticks of their own (syscalls.py).
        self.syscalls = syscalls.per_tick(s.syscalls, SYSCALL_TICKS)
        self.syscalls_by_name = syscalls.summary(s.syscalls, SYSCALL_TICKS)
        self.syscalls_why_not = s.syscalls.why_not if s.syscalls else "not counted"

        self.first_click = first - s.notice_dismissed
        deviations = [b - a - PERIOD for a, b in zip(s.clicks, s.clicks[1:])]
        self.median_deviation = statistics.median(deviations)
        self.worst_deviation = max(deviations, key=abs)
        # Tick k is due at start + k periods, however late any tick before it was. The start
        # is not seen from outside, so the least late tick stands for the schedule, not the
        # first one, which may itself have come a few milliseconds late.
        offsets = [t - k * PERIOD for k, t in enumerate(s.clicks)]
        self.drift = offsets[-1] - min(offsets)
        self.ticks = len(s.clicks)
        self.peak_rss = 1024 * max(max(x.rss for x in samples), max(x.hwm for x in samples))
        # Whatever the program holds on to tick after tick shows here, over a long watch.
        self.rss_growth = 1024 * between(samples, watch_from, watch_to, "rss")
        self.resident = s.resident


# --- formatting -----------------------------------------------------------------------------


def milliseconds(seconds, signed=False):
    value = 1000 * seconds
    sign = "+" if signed and value >= 0 else ""
    if abs(value) >= 100:
        return f"{sign}{value:.0f} ms"
    if abs(value) >= 1:
        return f"{sign}{value:.1f} ms"
    return f"{sign}{value:.3f} ms"


def share(cpu, wall):
    return f"{milliseconds(cpu)} = {100 * cpu / wall:.3f} % of {wall:.2f} s"


def megabytes(count):
    return f"{count / 1e6:.1f} MB"


def kilobytes_signed(count):
    return f"{count / 1e3:+.0f} kB"


def ratio(peer, ours):
    """How many times the peer's figure is Verrimot's."""
    if ours is None or peer is None:
        return "—"
    if abs(ours) < 1e-9:
        return "—" if abs(peer) < 1e-9 else "∞"
    times = abs(peer) / abs(ours)
    # Two significant digits: the third would be noise on a shared machine.
    return f"{float(f'{times:.2g}'):g} ×"


LABELS = {"verrimot": "Verrimot", "shell-peer": "shell peer", "python-peer": "Python peer"}
# The peer the targets are set against: the one a Linux user who knows better would write.
STRONGEST = "python-peer"


def rows(measured, sizes):
    """(figure, then one value per program, then peer ÷ Verrimot for each peer) for each line
    of the table. measured: {name: Figures}, Verrimot's first; a program not run is left out."""
    ours = measured.get("verrimot")
    peers = [name for name in measured if name != "verrimot"]
    table = []

    def row(figure, value, compare=None, peer_value=None):
        """value(f) formats one program's figure; compare(f) gives the number the ratios
        divide (none for figures that are not alike between programs)."""
        cells = [figure] + [value(f) for f in measured.values()]
        if ours is not None:
            for name in peers:
                if compare is None:
                    cells.append("—")
                else:
                    cells.append(ratio(compare(measured[name]), compare(ours)))
        table.append(cells)

    row("whole session: CPU (user + sys)", lambda f: share(f.session_cpu, f.session_wall),
        lambda f: f.session_cpu)
    row("whole session: utime + stime (+ children's) of /proc/PID/stat, tick-sampled",
        lambda f: milliseconds(f.session_ticks), lambda f: f.session_ticks)
    row("start-up pauses (notice dismissed → first click): CPU",
        lambda f: share(f.startup_cpu, f.startup_wall), lambda f: f.startup_cpu)
    row("closing pause (farewell dismissed → end): CPU",
        lambda f: share(f.closing_cpu, f.closing_wall), lambda f: f.closing_cpu)
    watched = next(iter(measured.values())).watched
    row(f"CPU per tick while watching ({watched} ticks)", lambda f: milliseconds(f.tick_cpu),
        lambda f: f.tick_cpu)
    if all(f.perf_tick_cpu is not None for f in measured.values()):
        row("CPU per tick, perf task-clock", lambda f: milliseconds(f.perf_tick_cpu),
            lambda f: f.perf_tick_cpu)
        row("context switches per tick, perf (children included)",
            lambda f: f"{f.perf_tick_switches:.1f}", lambda f: f.perf_tick_switches)
    # A peer's children sleep and wake too, unseen here: no ratio of unlike figures.
    row("wakeups per tick: voluntary switches, /proc (the process itself)",
        lambda f: f"{f.tick_switches:.1f}" + (" (the shell alone)" if f.name == "shell-peer"
                                               else ""))
    row(f"system calls per tick: strace, all threads and children ({SYSCALL_TICKS} ticks "
        "of their own)",
        lambda f: f"not measured ({f.syscalls_why_not})" if f.syscalls is None
        else f"{f.syscalls:.1f}", lambda f: f.syscalls)
    row(f"first click after the notice (due {FIRST_TICK:g} s)",
        lambda f: f"{f.first_click:.3f} s")
    row("period − 2500 ms: median", lambda f: milliseconds(f.median_deviation, True),
        lambda f: f.median_deviation)
    row("period − 2500 ms: worst", lambda f: milliseconds(f.worst_deviation, True),
        lambda f: f.worst_deviation)
    ticks = next(iter(measured.values())).ticks
    row(f"drift of tick {ticks}: its lateness against start + k × 2500 ms",
        lambda f: milliseconds(f.drift, True), lambda f: f.drift)
    row("peak RSS (a peer: its whole tree)", lambda f: megabytes(f.peak_rss),
        lambda f: f.peak_rss)
    row("resident at the watch's end (the program itself): shared file pages + its own",
        lambda f: "—" if f.resident is None
        else f"{megabytes(f.resident[0])} + {megabytes(f.resident[1])}")
    row("RSS growth over the watch (the whole tree's VmRSS, last minus first)",
        lambda f: kilobytes_signed(f.rss_growth))
    row("size on disk", lambda f: sizes[f.name])
    return table


def targets(measured):
    """(target, met, what was measured) for each of Verrimot's targets; the ones set against
    the Python peer only when it was run."""
    ours = measured["verrimot"]
    peer = measured.get(STRONGEST)
    pauses = max(ours.startup_cpu / ours.startup_wall, ours.closing_cpu / ours.closing_wall)
    found = [
        ("the pauses cost under 1 % of one core", pauses < 0.01,
         f"start-up {100 * ours.startup_cpu / ours.startup_wall:.3f} %, closing "
         f"{100 * ours.closing_cpu / ours.closing_wall:.3f} %"),
    ]
    if peer is not None:
        per_tick = peer.tick_cpu / ours.tick_cpu if ours.tick_cpu > 0 else float("inf")
        measured_cpu = (f"{milliseconds(ours.tick_cpu)} against {milliseconds(peer.tick_cpu)}: "
                        f"{per_tick:.1f} times below")
        met = per_tick >= CPU_TIMES_BELOW
        if ours.perf_tick_cpu is not None and peer.perf_tick_cpu is not None:
            perf_times = peer.perf_tick_cpu / ours.perf_tick_cpu
            measured_cpu += (f" (perf's task-clock: {milliseconds(ours.perf_tick_cpu)} against "
                             f"{milliseconds(peer.perf_tick_cpu)}, {perf_times:.1f} times)")
            met = met and perf_times >= CPU_TIMES_BELOW
        found.append((f"CPU per tick at least {CPU_TIMES_BELOW} times below the Python peer's",
                      met, measured_cpu))
    if ours.perf_tick_switches is not None:
        limit = SWITCHES_PER_TICK
        text = f"{ours.perf_tick_switches:.1f} per tick"
        met = ours.perf_tick_switches <= limit
        if peer is not None and peer.perf_tick_switches is not None:
            text += f" against the Python peer's {peer.perf_tick_switches:.1f}"
            met = met and ours.perf_tick_switches <= peer.perf_tick_switches
        found.append((f"context switches per tick (perf, the whole program) at most {limit}"
                      + (", and no more than the Python peer's" if peer is not None else ""),
                      met, text))
    if ours.syscalls is not None:
        found.append((f"system calls per tick at most {SYSCALLS_PER_TICK}",
                      ours.syscalls <= SYSCALLS_PER_TICK,
                      f"{ours.syscalls:.1f} per tick ({ours.syscalls_by_name})"))
    found += [
        (f"after {ours.ticks} ticks the last one within 20 ms of its due time",
         abs(ours.drift) <= 0.020,
         milliseconds(ours.drift, True)
         + (f" (the Python peer: {milliseconds(peer.drift, True)})" if peer else "")),
        ("peak RSS at most 10 MB", ours.peak_rss <= RSS_TARGET_BYTES, megabytes(ours.peak_rss)),
    ]
    return found


def markdown(measured, sizes):
    names = list(measured)
    header = ["figure"] + [LABELS[n] for n in names]
    if "verrimot" in measured:
        header += [f"{LABELS[n]} ÷ Verrimot" for n in names if n != "verrimot"]
    lines = [f"| {' | '.join(header)} |", "|" + "---|" * len(header)]
    lines += [f"| {' | '.join(row)} |" for row in rows(measured, sizes)]
    if "verrimot" in measured:
        lines.append("")
        for target, met, value in targets(measured):
            lines.append(f"- {target}: **{'met' if met else 'missed'}** — {value}")
    return "\n".join(lines) + "\n"
