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

from sampler import TICKS_PER_SECOND
from session import FIRST_TICK, PERIOD

# The start-up phase ends this much before the first click, so the click's own work is left
# to the ticks.
BEFORE_FIRST_CLICK = 0.05
RSS_TARGET_BYTES = 15_000_000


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

        first, last = s.clicks[0], s.clicks[-1]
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


def ratio(peer, ours):
    """How many times the peer's figure is Verrimot's."""
    if ours is None or peer is None:
        return "—"
    if abs(ours) < 1e-9:
        return "—" if abs(peer) < 1e-9 else "∞"
    times = abs(peer) / abs(ours)
    # Two significant digits: the third would be noise on a shared machine.
    return f"{float(f'{times:.2g}'):g} ×"


def rows(ours, peer, sizes):
    """(figure, Verrimot, peer, peer ÷ Verrimot) for each line of the table."""
    table = [
        ("whole session: CPU (user + sys)", share(ours.session_cpu, ours.session_wall),
         share(peer.session_cpu, peer.session_wall), ratio(peer.session_cpu, ours.session_cpu)),
        ("whole session: utime + stime (+ children's) of /proc/PID/stat, tick-sampled",
         milliseconds(ours.session_ticks), milliseconds(peer.session_ticks),
         ratio(peer.session_ticks, ours.session_ticks)),
        ("start-up pauses (notice dismissed → first click): CPU",
         share(ours.startup_cpu, ours.startup_wall), share(peer.startup_cpu, peer.startup_wall),
         ratio(peer.startup_cpu, ours.startup_cpu)),
        ("closing pause (farewell dismissed → end): CPU",
         share(ours.closing_cpu, ours.closing_wall), share(peer.closing_cpu, peer.closing_wall),
         ratio(peer.closing_cpu, ours.closing_cpu)),
        (f"CPU per tick while watching ({ours.watched} ticks)", milliseconds(ours.tick_cpu),
         milliseconds(peer.tick_cpu), ratio(peer.tick_cpu, ours.tick_cpu)),
    ]
    if ours.perf_tick_cpu is not None and peer.perf_tick_cpu is not None:
        table += [
            ("CPU per tick, perf task-clock", milliseconds(ours.perf_tick_cpu),
             milliseconds(peer.perf_tick_cpu), ratio(peer.perf_tick_cpu, ours.perf_tick_cpu)),
            ("context switches per tick, perf (children included)",
             f"{ours.perf_tick_switches:.1f}", f"{peer.perf_tick_switches:.1f}",
             ratio(peer.perf_tick_switches, ours.perf_tick_switches)),
        ]
    table += [
        ("wakeups per tick: voluntary switches, /proc (the process itself)",
         # The peer's children sleep and wake too, unseen here: no ratio of unlike figures.
         f"{ours.tick_switches:.1f}", f"{peer.tick_switches:.1f} (the shell alone)", "—"),
        (f"first click after the notice (due {FIRST_TICK:g} s)", f"{ours.first_click:.3f} s",
         f"{peer.first_click:.3f} s", "—"),
        ("period − 2500 ms: median", milliseconds(ours.median_deviation, True),
         milliseconds(peer.median_deviation, True),
         ratio(peer.median_deviation, ours.median_deviation)),
        ("period − 2500 ms: worst", milliseconds(ours.worst_deviation, True),
         milliseconds(peer.worst_deviation, True),
         ratio(peer.worst_deviation, ours.worst_deviation)),
        (f"drift of tick {ours.ticks}: its lateness against start + k × 2500 ms",
         milliseconds(ours.drift, True), milliseconds(peer.drift, True),
         ratio(peer.drift, ours.drift)),
        ("peak RSS (the peer: its whole tree)", megabytes(ours.peak_rss), megabytes(peer.peak_rss),
         ratio(peer.peak_rss, ours.peak_rss)),
        ("size on disk", sizes["ours"], sizes["peer"], "—"),
    ]
    return table


def targets(ours, peer):
    """(target, met, what was measured) for each of Verrimot's targets."""
    pauses = max(ours.startup_cpu / ours.startup_wall, ours.closing_cpu / ours.closing_wall)
    per_tick = peer.tick_cpu / ours.tick_cpu if ours.tick_cpu > 0 else float("inf")
    return [
        ("the pauses cost under 1 % of one core", pauses < 0.01,
         f"start-up {100 * ours.startup_cpu / ours.startup_wall:.3f} %, closing "
         f"{100 * ours.closing_cpu / ours.closing_wall:.3f} %"),
        ("CPU per tick at least 20 times below the peer's", per_tick >= 20,
         f"{milliseconds(ours.tick_cpu)} against {milliseconds(peer.tick_cpu)}: "
         f"{per_tick:.1f} times below"),
        (f"after {ours.ticks} ticks the last one within 20 ms of its due time",
         abs(ours.drift) <= 0.020,
         f"{milliseconds(ours.drift, True)} (the peer: {milliseconds(peer.drift, True)})"),
        ("peak RSS under 15 MB", ours.peak_rss < RSS_TARGET_BYTES, megabytes(ours.peak_rss)),
    ]


def markdown(ours, peer, sizes):
    lines = ["| figure | Verrimot | peer | peer ÷ Verrimot |", "|---|---|---|---|"]
    lines += [f"| {' | '.join(row)} |" for row in rows(ours, peer, sizes)]
    lines.append("")
    for target, met, measured in targets(ours, peer):
        lines.append(f"- {target}: **{'met' if met else 'missed'}** — {measured}")
    return "\n".join(lines) + "\n"
