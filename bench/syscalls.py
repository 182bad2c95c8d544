"""How many system calls a running program makes per tick: strace attached to it for a window of
whole ticks, from half a period before the first to half a period after the last, when the
program waits, and detached again.

strace follows every thread of the process and whatever it starts meanwhile (a peer's xdotool
and aplay). It slows each call down, so the window is one of its own, apart from the watch whose
processor time and switches are counted; the counts themselves are exact. It needs no root,
only leave to trace the program: the same user, and Yama's ptrace_scope 0 (Debian's default)
where Yama is there. Where strace is missing or may not attach, the figure is not measured, and
says why.

Counting: every call a thread entered inside the window, each once (strace writes a call that
another thread's line interrupts as "<unfinished ...>" and "<... resumed>"), less the wait each
thread was in when strace attached: that one began before the window (its end is the first
tick's wake, whose next wait, begun inside, is counted in its place).
"""

import collections
import os
import re
import shutil
import signal
import subprocess
import time

from desktop import Failure

# "1234 name(" or "1234 <... name resumed>", after the thread's id.
_LINE = re.compile(r"^(\d+)\s+(?:<\.\.\. (\w+) resumed>|(\w+)\()")


def missing():
    """Why system calls cannot be counted here, or None."""
    if shutil.which("strace") is None:
        return "strace is not installed"
    return None


def count(lines, attached):
    """(calls, {name: calls}) of an strace -f log's lines, as the module's docstring counts
    them; attached: the ids of the threads strace attached to (those it followed into being
    later have no wait of before)."""
    calls = collections.Counter()
    waiting = set(attached)
    for line in lines:
        match = _LINE.match(line)
        if not match:
            continue  # signals, exits, strace's own remarks
        thread, resumed, name = match.groups()
        if resumed:
            continue  # counted where it began
        if thread in waiting:
            waiting.discard(thread)
            continue  # the wait it was in when strace attached
        calls[name] += 1
    return sum(calls.values()), dict(calls)


class Window:
    """strace on pid from start() to stop(); then calls and by_name, or why_not."""

    def __init__(self, pid, log):
        self.pid, self.log = pid, log
        self.process = None
        self.attached = set()
        self.calls, self.by_name, self.why_not = None, {}, missing()

    def start(self, timeout=5):
        if self.why_not:
            return
        self.process = subprocess.Popen(
            ["strace", "-f", "-qq", "-o", self.log, "-p", str(self.pid)],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            text=True)
        # Attached once the kernel names strace as the program's tracer.
        deadline = time.monotonic() + timeout
        while self._tracer() == 0:
            if self.process.poll() is not None:
                self.why_not = f"strace could not attach: {self.process.stderr.read().strip()}"
                self.process = None
                return
            if time.monotonic() > deadline:
                self._end()
                raise Failure(f"strace did not attach to {self.pid} within {timeout:g} s")
            time.sleep(0.01)
        # The threads there are now; strace attaches to each of them as it starts.
        try:
            self.attached = set(os.listdir(f"/proc/{self.pid}/task"))
        except OSError:
            self.attached = set()

    def stop(self):
        """Detaches, and counts the window's calls."""
        if self.process is None:
            return
        self._end()
        with open(self.log) as f:
            self.calls, self.by_name = count(f, self.attached)

    def _end(self):
        self.process.send_signal(signal.SIGINT)  # strace detaches and ends
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise Failure("strace did not detach within 10 s")
        finally:
            self.process.stderr.close()

    def _tracer(self):
        try:
            with open(f"/proc/{self.pid}/status") as f:
                for line in f:
                    if line.startswith("TracerPid:"):
                        return int(line.split()[1])
        except OSError:
            pass
        return 0


def per_tick(window, ticks):
    """The window's calls per tick, or None where it was not measured."""
    return None if window is None or window.calls is None else window.calls / ticks


def summary(window, ticks, most=6):
    """The window's calls per tick by name, the most frequent first: "2.0 poll, 1.0 read"."""
    if window is None or window.calls is None:
        return ""
    ranked = sorted(window.by_name.items(), key=lambda item: (-item[1], item[0]))[:most]
    return ", ".join(f"{n / ticks:.1f} {name}" for name, n in ranked)
