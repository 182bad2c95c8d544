"""What a running program costs, read from /proc every few milliseconds while it lives.

A program here is a process and everything it starts: the peer is a shell whose work is done
by the zenity, xdotool, sleep and aplay processes it runs, so its cost is the whole tree's.
Each sample holds, for the tree at that moment:

- cpu: seconds of processor time used since the program started, by the root process and by
  every descendant, running or done. A process's own time is read from its CPU-time clock
  (clock_getcpuclockid: the sum over all its threads, in nanoseconds) rather than from
  utime + stime in /proc/PID/stat, which come in 10 ms steps, coarser than a whole tick of
  Verrimot, and are sampled by the scheduler's tick, which seldom catches a process that
  sleeps nearly always. The time of children that have ended is in the cutime + cstime of the parent that
  waited for them (in clock ticks): a child counts on its own clock while it runs and in its
  parent's children times once reaped, so no time is counted twice or lost between samples.
- ticks: utime + stime + cutime + cstime of the root in clock ticks, as /proc/PID/stat has them.
- switches: voluntary context switches of the root's threads (/proc/PID/task/*/status),
  threads that have ended included with their last count.
- rss: the resident set of the whole tree (the sum of VmRSS), and hwm: the root's VmHWM.

Python standard library only; the sampling runs on a thread of its own.
"""

import os
import threading
import time

TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")


def ticks_to_ns(ticks):
    return ticks * 1_000_000_000 // TICKS_PER_SECOND


class Sample:
    __slots__ = ("time", "cpu", "ticks", "switches", "rss", "hwm")

    def __init__(self, when, cpu, ticks, switches, rss, hwm):
        self.time, self.cpu, self.ticks, self.switches = when, cpu, ticks, switches
        self.rss, self.hwm = rss, hwm


def cpu_clock(pid):
    """The clock id of process pid's CPU time, as clock_getcpuclockid(3) makes it on Linux:
    the bitwise complement of the pid shifted past three bits that say "whole process, time
    on the processor" (CPUCLOCK_SCHED = 2)."""
    return (~pid << 3) | 2


def read_stat(pid):
    """(state, ppid, utime + stime, cutime + cstime) of pid in clock ticks, or None once the
    process is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            text = f.read()
    except OSError:
        return None
    # The command name is in parentheses and may itself hold spaces and parentheses.
    fields = text[text.rindex(")") + 2 :].split()
    state, ppid = fields[0], int(fields[1])
    utime, stime, cutime, cstime = (int(f) for f in fields[11:15])
    return state, ppid, utime + stime, cutime + cstime


def read_status(pid, keys):
    """The values (first number) of the given /proc/PID/status keys, as a dict."""
    found = {}
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                key, _, value = line.partition(":")
                if key in keys:
                    found[key] = int(value.split()[0])
    except OSError:
        pass
    return found


def resident_split(pid):
    """(file-backed, anonymous) bytes of pid's resident set, from /proc/PID/smaps_rollup: the
    pages of files it maps (libraries' code and read-only data, fonts), which the page cache
    holds once for every process that maps them, and its own (heap, stacks, the libraries'
    written data); None once the process is gone."""
    found = {}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                key, _, value = line.partition(":")
                if key in ("Rss", "Anonymous"):
                    found[key] = int(value.split()[0]) * 1024
    except OSError:
        return None
    if "Rss" not in found:
        return None
    anonymous = found.get("Anonymous", 0)
    return found["Rss"] - anonymous, anonymous


def descendants(root):
    """The pids of every living descendant of root, from one pass over /proc."""
    children = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            stat = read_stat(int(name))
            if stat is not None:
                children.setdefault(stat[1], []).append(int(name))
    found, todo = [], [root]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


class TreeSampler:
    """Samples the tree of root every interval seconds on a thread of its own, looking for
    new descendants every rescan seconds (a scan reads every process's stat, so it is kept
    rarer). Stops by itself when root has ended; .samples, .ended (when that was seen)."""

    def __init__(self, root, interval=0.01, rescan=0.05):
        self.root, self.interval, self.rescan = root, interval, rescan
        self.samples = []
        self.ended = None
        self._members = []
        self._thread_switches = {}
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    def start(self):
        self._thread.start()
        return self

    def stop(self, timeout=5.0):
        self._stop.set()
        self._thread.join(timeout)

    def wait_for_end(self, timeout):
        """Whether root ended (as the sampler saw it) within timeout seconds."""
        self._thread.join(timeout)
        return self.ended is not None

    def _run(self):
        next_scan = 0.0
        while not self._stop.is_set():
            now = time.monotonic()
            if now >= next_scan:
                self._members = descendants(self.root)
                next_scan = now + self.rescan
            sample = self._sample(now)
            if sample is None:
                self.ended = now
                return
            self.samples.append(sample)
            self._stop.wait(self.interval)

    def _sample(self, now):
        # The root first, then its descendants: a child reaped in between is missed for this
        # one sample (it is in neither) rather than counted twice (in both).
        own = self._own_cpu(self.root)
        stat = read_stat(self.root)
        if own is None or stat is None or stat[0] == "Z":
            return None
        cpu_ns = own + ticks_to_ns(stat[3])
        status = read_status(self.root, ("VmRSS", "VmHWM"))
        rss = status.get("VmRSS", 0)
        alive = []
        for pid in self._members:
            child = read_stat(pid)
            if child is None:
                continue
            if child[0] == "Z":
                # Ended but not yet reaped: its times are final, its clock may be gone.
                cpu_ns += ticks_to_ns(child[2] + child[3])
                alive.append(pid)
                continue
            child_own = self._own_cpu(pid)
            if child_own is None:
                continue
            alive.append(pid)
            cpu_ns += child_own + ticks_to_ns(child[3])
            rss += read_status(pid, ("VmRSS",)).get("VmRSS", 0)
        self._members = alive
        return Sample(now, cpu_ns / 1e9, stat[2] + stat[3], self._switches(), rss,
                      status.get("VmHWM", 0))

    @staticmethod
    def _own_cpu(pid):
        try:
            return time.clock_gettime_ns(cpu_clock(pid))
        except OSError:
            return None

    def _switches(self):
        try:
            threads = os.listdir(f"/proc/{self.root}/task")
        except OSError:
            threads = []
        for tid in threads:
            count = read_status(f"{self.root}/task/{tid}", ("voluntary_ctxt_switches",))
            if count:
                self._thread_switches[tid] = count["voluntary_ctxt_switches"]
        return sum(self._thread_switches.values())
