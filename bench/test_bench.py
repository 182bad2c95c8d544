"""Checks of the benchmarks' own arithmetic and accounting, not of any figure they measure:

    PYTHONPATH=tests/harness python3 -m unittest discover -s bench -p 'test_*.py'

The timing figures must tell a late delivery from an accumulated drift, the phases must take
each sample on the right side of their bounds, the sampler must count a child's processor
time while it runs and after its parent has reaped it, once, and the table must set each
program in its own column and Verrimot's targets against the Python peer.
"""

import subprocess
import sys
import unittest

import figures
import syscalls
from sampler import TICKS_PER_SECOND, Sample, TreeSampler
from session import PERIOD, Session


def sample(when, cpu, switches=0, rss=1000):
    return Sample(when, cpu, ticks=0, switches=switches, rss=rss, hwm=2000)


def session(clicks, samples, watch=None, name="test"):
    """A session whose notice was dismissed at 100 s, 8.5 s before the first click."""
    s = Session(name)
    s.launched, s.notice_dismissed = 90.0, 100.0
    s.clicks = clicks
    s.watch = watch or (clicks[0] + PERIOD / 2, clicks[-1] + PERIOD / 2)
    s.farewell_dismissed, s.ended = clicks[-1] + 4.0, clicks[-1] + 5.5
    s.samples = samples or [sample(90.0, 0.0), sample(clicks[-1] + 5.5, 0.0)]
    return s


def ticks(count, lateness=lambda k: 0.0, start=108.5):
    return [start + k * PERIOD + lateness(k) for k in range(count)]


class Timing(unittest.TestCase):
    def test_late_delivery_against_accumulated_drift(self):
        # (what, click times, drift of the last, median and worst period deviation)
        cases = [
            ("every tick on time", ticks(24), 0.0, 0.0, 0.0),
            # A timer counting from when each tick was due: one late tick spoils two periods
            # and nothing after them.
            ("tick 5 delivered 30 ms late", ticks(24, lambda k: 0.030 if k == 4 else 0.0),
             0.0, 0.0, 0.030),
            # A loop that sleeps a period and then does its work: every round is late by it.
            ("each round 110 ms longer", ticks(24, lambda k: 0.110 * k), 23 * 0.110, 0.110,
             0.110),
            # The schedule is the least late tick's, not the first's.
            ("the first tick 8 ms late", ticks(24, lambda k: 0.008 if k == 0 else 0.0), 0.0,
             0.0, -0.008),
            ("the last tick 20 ms late", ticks(24, lambda k: 0.020 if k == 23 else 0.0), 0.020,
             0.0, 0.020),
        ]
        for what, clicks, drift, median, worst in cases:
            with self.subTest(what):
                f = figures.Figures(session(clicks, None))
                self.assertAlmostEqual(f.drift, drift, places=9)
                self.assertAlmostEqual(f.median_deviation, median, places=9)
                self.assertAlmostEqual(f.worst_deviation, worst, places=9)
                self.assertAlmostEqual(f.first_click, clicks[0] - 100.0, places=9)


class Phases(unittest.TestCase):
    def test_each_phase_takes_the_last_sample_at_or_before_its_bounds(self):
        clicks = ticks(4)  # 108.5, 111, 113.5, 116
        samples = [
            sample(90.0, 0.0),
            sample(99.99, 0.010),  # the notice box, before its dismissal: not the pauses'
            sample(100.0, 0.010, switches=5),  # at the dismissal itself
            sample(105.0, 0.012, switches=6),  # the pointer placed, the cue started
            sample(108.5, 0.020, switches=7),  # the first click: left to the ticks
            sample(109.75, 0.020, switches=7, rss=1200),  # half a period after the first click
            sample(114.0, 0.021, switches=9, rss=1500),
            sample(117.25, 0.023, switches=11, rss=1260),  # half a period after the last
            sample(119.99, 0.023, switches=11, rss=1900),
            sample(120.0, 0.024),  # the farewell dismissed
            sample(121.5, 0.025),  # the last one before the end
        ]
        f = figures.Figures(session(clicks, samples))
        self.assertAlmostEqual(f.session_cpu, 0.025)
        self.assertAlmostEqual(f.startup_cpu, 0.002)
        self.assertAlmostEqual(f.startup_wall, 8.45)
        self.assertEqual(f.watched, 3)
        self.assertAlmostEqual(f.tick_cpu, 0.001)
        self.assertAlmostEqual(f.tick_switches, 4 / 3)
        self.assertAlmostEqual(f.closing_cpu, 0.001)
        self.assertAlmostEqual(f.closing_wall, 1.5)
        self.assertEqual(f.peak_rss, 2000 * 1024)
        # What the watch kept, not its highest point nor what came after it.
        self.assertEqual(f.rss_growth, 60 * 1024)

    def test_sample_at_edges(self):
        samples = [sample(1.0, 0.1), sample(2.0, 0.2), sample(3.0, 0.3)]
        for moment, expected in [(0.5, 0.1), (1.0, 0.1), (1.999, 0.1), (2.0, 0.2), (9.0, 0.3)]:
            with self.subTest(moment=moment):
                self.assertEqual(figures.sample_at(samples, moment).cpu, expected)

    def test_ratio_reads_how_many_times_the_peers(self):
        for peer, ours, shown in [(8.2, 0.194, "42 ×"), (2.54, 0.000856, "3000 ×"),
                                  (-0.11, 0.02, "5.5 ×"), (1.0, 0.0, "∞"), (0.0, 0.0, "—"),
                                  (1.0, None, "—")]:
            with self.subTest(peer=peer, ours=ours):
                self.assertEqual(figures.ratio(peer, ours), shown)


def measured(*names):
    """Figures of a plain 4-tick session for each program named, in that order."""
    return {name: figures.Figures(session(ticks(4), None, name=name)) for name in names}


SIZES = {"verrimot": "v", "shell-peer": "s", "python-peer": "p"}


class Table(unittest.TestCase):
    def test_each_program_run_has_its_column_and_each_peer_its_ratio(self):
        cases = [
            (("verrimot", "shell-peer", "python-peer"),
             ["figure", "Verrimot", "shell peer", "Python peer", "shell peer ÷ Verrimot",
              "Python peer ÷ Verrimot"], True),
            (("verrimot",), ["figure", "Verrimot"], True),
            # A peer on its own: its figures, and no target of Verrimot's to judge.
            (("python-peer",), ["figure", "Python peer"], False),
        ]
        for names, header, with_targets in cases:
            with self.subTest(names=names):
                m = measured(*names)
                for f in m.values():
                    f.tick_cpu = {"verrimot": 0.0002, "shell-peer": 0.010,
                                  "python-peer": 0.001}[f.name]
                lines = figures.markdown(m, SIZES).splitlines()
                self.assertEqual(lines[0], f"| {' | '.join(header)} |")
                table = [line for line in lines if line.startswith("| ")]
                for line in table:
                    self.assertEqual(line.count(" | ") + 1, len(header), line)
                per_tick = next(line for line in table if line.startswith("| CPU per tick while"))
                if len(names) == 3:
                    self.assertTrue(per_tick.endswith("| 50 × | 5 × |"), per_tick)
                self.assertEqual(any(line.startswith("- ") for line in lines), with_targets)

    def test_targets_are_set_against_the_python_peer(self):
        # (what, Verrimot's CPU per tick /proc and perf, the Python peer's, Verrimot's and the
        # peer's perf switches per tick, Verrimot's peak RSS; whether the CPU, the switches
        # and the RSS targets are met)
        cases = [
            ("all met", 0.0001, 0.0001, 0.0009, 0.0009, 1.4, 5.0, 9_000_000, True, True,
             True),
            # Binary fractions, so that the ratio is 8 exactly.
            ("exactly 8 times, 2 switches, 10 MB", 2 ** -12, 2 ** -12, 8 * 2 ** -12,
             8 * 2 ** -12, 2.0, 2.0, 10_000_000, True, True, True),
            ("CPU 7.5 times below", 0.00012, 0.00012, 0.0009, 0.0009, 1.5, 5.0, 9_000_000,
             False, True, True),
            ("8 times on /proc, 7.5 on perf", 0.0001125, 0.00012, 0.0009, 0.0009, 1.5, 5.0,
             9_000_000, False, True, True),
            ("more than 2 switches", 0.0001, 0.0001, 0.001, 0.001, 2.2, 6.0, 9_000_000, True,
             False, True),
            ("more switches than the peer", 0.0001, 0.0001, 0.001, 0.001, 1.9, 1.5, 9_000_000,
             True, False, True),
            ("a byte over 10 MB", 0.0001, 0.0001, 0.001, 0.001, 1.5, 5.0, 10_000_001, True,
             True, False),
        ]
        for (what, cpu, perf_cpu, peer_cpu, peer_perf_cpu, switches, peer_switches, rss,
             cpu_met, switches_met, rss_met) in cases:
            with self.subTest(what):
                m = measured("verrimot", "shell-peer", "python-peer")
                ours, peer = m["verrimot"], m["python-peer"]
                ours.tick_cpu, ours.perf_tick_cpu = cpu, perf_cpu
                peer.tick_cpu, peer.perf_tick_cpu = peer_cpu, peer_perf_cpu
                ours.perf_tick_switches, peer.perf_tick_switches = switches, peer_switches
                ours.peak_rss = rss
                # The shell peer is far weaker: it must not be what the targets are met against.
                shell = m["shell-peer"]
                shell.tick_cpu = shell.perf_tick_cpu = 0.010
                shell.perf_tick_switches = 50.0
                met = {target.split(" ")[0]: ok for target, ok, _ in figures.targets(m)}
                self.assertEqual(met["CPU"], cpu_met)
                self.assertEqual(met["context"], switches_met)
                self.assertEqual(met["peak"], rss_met)

    def test_without_the_python_peer_only_verrimots_own_targets_are_judged(self):
        m = measured("verrimot", "shell-peer")
        m["verrimot"].perf_tick_switches = 1.5
        targets = [target for target, _, _ in figures.targets(m)]
        self.assertFalse(any("Python peer" in target for target in targets), targets)
        self.assertIn("context switches per tick (perf, the whole program) at most 2", targets)


class SyscallCount(unittest.TestCase):
    def test_each_call_once_and_the_waits_strace_found_left_out(self):
        log = [
            # The two threads' waits when strace attached: begun before the window.
            "100 restart_syscall(<... resuming interrupted poll ...>) = 1",
            "101 futex(0x7f0, FUTEX_WAIT_PRIVATE, 0, NULL <unfinished ...>",
            "100 read(7, \"\\1\\0\", 8) = 8",
            "100 writev(6, [{iov_base=\"\\204\\2\"..., iov_len=72}], 1) = 72",
            # A call another thread's line cut in two counts once.
            "100 poll([{fd=3, events=POLLIN}], 4, -1 <unfinished ...>",
            "101 <... futex resumed>) = 0",
            "101 write(2, \"x\", 1) = 1",
            "101 --- SIGCHLD {si_signo=SIGCHLD, si_code=CLD_EXITED} ---",
            "102 execve(\"/bin/true\", [\"true\"], 0x7ffd /* 3 vars */) = 0",
            "102 exit_group(0) = ?",
            "102 +++ exited with 0 +++",
            "100 <... poll resumed>) = 1 ([{fd=7, revents=POLLIN}])",
            "100 read(7, \"\\1\\0\", 8) = 8",
        ]
        # 102 is a child strace followed into being: its first call is its own.
        calls, by_name = syscalls.count(log, {"100", "101"})
        self.assertEqual(by_name, {"read": 2, "writev": 1, "poll": 1, "write": 1, "execve": 1,
                                   "exit_group": 1})
        self.assertEqual(calls, 7)
        self.assertEqual(syscalls.per_tick(None, 4), None)


class SamplerAccounting(unittest.TestCase):
    def test_a_childs_time_counts_while_it_runs_and_once_reaped(self):
        burn = ("import time\nt = time.process_time()\n"
                "while time.process_time() - t < 0.3: pass\n")
        # The shell stays after its child, so the sampler sees the child's time move into the
        # shell's children times.
        shell = subprocess.Popen(["sh", "-c", 'sleep 0.1; "$0" -c "$1"; sleep 0.4',
                                  sys.executable, burn])
        sampler = TreeSampler(shell.pid).start()
        try:
            self.assertEqual(shell.wait(timeout=10), 0)
            self.assertTrue(sampler.wait_for_end(5), "the sampler did not see the shell end")
        finally:
            sampler.stop()
        cpu = [s.cpu for s in sampler.samples]
        final = cpu[-1]
        # Once reaped, the child's time is its parent's cutime + cstime: two numbers of whole
        # clock ticks, each cut down to its tick, so together up to two ticks short of what
        # its nanosecond clock said while it ran. That is the only difference the two clocks
        # make, on a busy machine as on an idle one; counting the child twice would add its
        # whole 0.3 s.
        truncation = 2 / TICKS_PER_SECOND
        self.assertGreaterEqual(final, 0.3 - truncation)
        self.assertLess(final, 0.6)
        self.assertTrue(any(0.05 < c < 0.25 for c in cpu),
                        f"no sample saw the child's time while it ran: {cpu}")
        self.assertLess(max(cpu), final + truncation, "a sample counted the child twice")


if __name__ == "__main__":
    unittest.main()
