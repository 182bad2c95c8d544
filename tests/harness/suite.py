"""The entry of every end-to-end suite (tests/linux/suites: x11, browser, gnome, kde, wlr) and of
the benchmarks that run whole sessions (bench/bench.py, bench/desktops.py): how a scenario is
named, run and bounded in time, and how its outcome is said, in one wording each:

    passed                                  exit code 0
    FAILED: what did not hold               exit code 1, after the evidence
    SKIPPED: NAME did not run: why.         exit code 77, CTest's SKIP_RETURN_CODE

A suite keeps its table of rows (Row: the name CTest knows the scenario by, its time limit) and a
function that runs one of them in a work folder of its own, with the processes it starts stopped
at the end; `SUITE.py --list` prints the table, one row a line, for the suite's CMake list
(verrimot_suite in tests/harness/CMakeLists.txt), so that each scenario is named once, here.

On every failure the evidence is printed, whatever the scenario's own code printed before: where
the scenario was (its stack) and the last lines of each log in its work folder. A scenario that
reaches its time limit fails so, with the evidence, some seconds before CTest would kill it
without any; one that does not even give its thread back (a call stuck in C) is ended harder,
its processes killed and every thread's stack printed.
"""

import argparse
import dataclasses
import faulthandler
import os
import shutil
import signal
import sys
import tempfile
import threading
import traceback

import desktop
from desktop import Failure

SKIPPED = 77
# The scenario fails this long before its limit, with its evidence and its processes stopped;
# the harder end comes HARD_MARGIN before it, still inside CTest's own limit.
SOFT_MARGIN = 20
HARD_MARGIN = 6
# How much of each log of the work folder a failure prints.
LOG_LINES = 25


class Skipped(Exception):
    """A scenario this machine cannot run (a compositor not installed, a mutter too old); the
    message says why."""


@dataclasses.dataclass(frozen=True)
class Row:
    """One scenario as CTest runs it: its name (the test is SUITE.NAME), how many seconds it
    may take on a busy machine (CTest's TIMEOUT), and whether it runs alone, taking every
    desktop slot: a session so heavy that a timed check of the one beside it would starve."""
    name: str
    timeout: int = 120
    alone: bool = False


def rows(*names, timeout=120, alone=()):
    """Rows of the same time limit; those named in alone run alone."""
    return [Row(name, timeout, name in alone) for name in names]


class TimeLimit(Failure):
    pass


def _on_alarm(soft, limit):
    def handler(_signum, _frame):
        raise TimeLimit(f"timed out: the scenario was still running after {soft:g} s, "
                        f"{limit - soft:g} s before its time limit of {limit:g} s")
    return handler


def _hard_end(what, limit, work):
    """Ends the process when the scenario keeps its thread past the soft limit: a failure
    CTest would otherwise report as a bare timeout, with none of the evidence."""
    print(f"\n--- {what} did not end within {limit:g} s and did not give its thread back; the "
          "stacks of its threads ---", flush=True)
    faulthandler.dump_traceback(file=sys.stdout, all_threads=True)
    desktop.Processes.kill_everything()
    print_logs(work)
    print(f"FAILED: {what} did not end within {limit:g} s", flush=True)
    if work is not None:
        shutil.rmtree(work, ignore_errors=True)
    os._exit(1)


class Deadline:
    """The time limit of a run: limit seconds from now (0: none). Used as a context
    manager around the scenario."""

    def __init__(self, what, limit, work=None):
        self.what, self.limit, self.work = what, limit, work
        self._timer = None

    def __enter__(self):
        if self.limit:
            soft = max(1.0, self.limit - SOFT_MARGIN)
            signal.signal(signal.SIGALRM, _on_alarm(soft, self.limit))
            signal.setitimer(signal.ITIMER_REAL, soft)
            self._timer = threading.Timer(max(soft + 1, self.limit - HARD_MARGIN), _hard_end,
                                          (self.what, self.limit - HARD_MARGIN, self.work))
            self._timer.daemon = True
            self._timer.start()
        return self

    def disarm_soft(self):
        """After the scenario: the teardown may not be cut short by the alarm (the hard end
        stays)."""
        if self.limit:
            signal.setitimer(signal.ITIMER_REAL, 0)

    def __exit__(self, *exc):
        self.disarm_soft()
        if self._timer is not None:
            self._timer.cancel()
        return False


def print_evidence(work):
    """The evidence every failure prints: where it happened and the end of each log the
    scenario's daemons and programs wrote into its work folder."""
    print("--- where it failed ---")
    traceback.print_exc(file=sys.stdout)
    print_logs(work)


def print_logs(work):
    """The last lines of each log in the work folder."""
    if work is None or not os.path.isdir(work):
        return
    for folder, _, files in sorted(os.walk(work)):
        for name in sorted(files):
            if not name.endswith((".log", ".txt")):
                continue
            path = os.path.join(folder, name)
            try:
                with open(path, errors="replace") as f:
                    lines = f.readlines()
            except OSError:
                continue
            shown = lines[-LOG_LINES:]
            more = f", the last {len(shown)} of {len(lines)} lines" if len(lines) > len(shown) \
                else ""
            print(f"--- {os.path.relpath(path, work)}{more} ---")
            print("".join(shown), end="" if not shown or shown[-1].endswith("\n") else "\n")


def report(name, body, work=None):
    """Runs body(), and says how it went with the suites' words and exit codes; evidence on a
    failure (work: the folder whose logs it prints)."""
    try:
        body()
        sys.stderr.flush()
    except Skipped as why:
        print(f"SKIPPED: {name} did not run: {why}.")
        sys.exit(SKIPPED)
    except (Failure, KeyboardInterrupt) as failure:
        sys.stderr.flush()
        print_evidence(work)
        print(f"FAILED: {failure}" if isinstance(failure, Failure) else "FAILED: interrupted")
        sys.exit(1)
    except Exception as error:
        sys.stderr.flush()
        print_evidence(work)
        print(f"FAILED: {type(error).__name__}: {error}")
        sys.exit(1)
    print("passed")


def _stopped_from_outside(signum, _frame):
    raise Failure(f"stopped from outside ({signal.Signals(signum).name})")


def fail_on_sigterm():
    """A SIGTERM (CTest, a developer) leaves through the teardown and the evidence as a failure
    does."""
    signal.signal(signal.SIGTERM, _stopped_from_outside)


def main(description, table, run, options=(), add_arguments=None, prefix="verrimot-",
         suite=None):
    """The entry of a suite: parses SCENARIO and the options (each of options a required
    --name; add_arguments(parser) adds the others), makes a work folder, and runs
    run(args, work, processes) for args.scenario within --time-limit, saying how it went.
    table: the Rows for CTest (--list prints them, "NAME TIMEOUT alone|shared" a line); a
    scenario run by hand may be outside it where run() knows it (a scale the rows leave out)."""
    if sys.argv[1:] == ["--list"]:
        for row in table:
            print(row.name, row.timeout, "alone" if row.alone else "shared")
        return
    parser = argparse.ArgumentParser(description=description,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("scenario")
    for option in options:
        parser.add_argument(option, required=True)
    parser.add_argument("--time-limit", type=float, default=0,
                        help="seconds the scenario may take (CTest's TIMEOUT; none by default)")
    if add_arguments is not None:
        add_arguments(parser)
    args = parser.parse_args()
    name = f"{suite}.{args.scenario}" if suite else args.scenario
    fail_on_sigterm()
    with tempfile.TemporaryDirectory(prefix=prefix) as work:
        def body():
            with Deadline(name, args.time_limit, work) as deadline, \
                    desktop.Processes() as processes:
                try:
                    run(args, work, processes)
                finally:
                    deadline.disarm_soft()  # the teardown is not cut short
        report(name, body, work)
