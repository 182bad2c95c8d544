"""Runs one whole session of verrimot, one of the shell-script peer and one of the Python
peer, each on a private Xvfb, and prints their costs side by side as a Markdown table (also
written to --out).

    bench.py --verrimot PATH --listener PATH --shell-peer PATH --python-peer PATH
             --resources DIR --work DIR --out FILE [--exe PATH] [--ticks N] [--no-perf]
             [--only NAME,...]

NAME is one of verrimot, shell-peer, python-peer; --only runs those alone (an hour-long
session of verrimot, say, without the peers' two hours beside it).

bench/run.sh builds what this needs and runs it, with tests/harness on PYTHONPATH; see
bench/README.md.
"""

import argparse
import datetime
import os
import platform
import shutil
import subprocess
import tempfile

import figures
import session
import suite


def machine():
    with open("/proc/cpuinfo") as f:
        models = [line.split(":", 1)[1].strip() for line in f if line.startswith("model name")]
    with open("/proc/loadavg") as f:
        load = f.read().split()[0]
    return (f"{os.cpu_count()} CPUs ({models[0] if models else 'unknown model'}), "
            f"Linux {platform.release()}, load average {load} at the start")


def kilobytes(path):
    return f"{os.path.getsize(path) / 1000:.0f} kB"


def stripped_size(path):
    """The size of path with its symbols stripped, or None without strip."""
    if shutil.which("strip") is None:
        return None
    with tempfile.TemporaryDirectory() as folder:
        copy = os.path.join(folder, "stripped")
        done = subprocess.run(["strip", "-o", copy, path], capture_output=True, timeout=30)
        return os.path.getsize(copy) if done.returncode == 0 else None


def sizes(args):
    ours = f"`verrimot` {kilobytes(args.verrimot)}"
    stripped = stripped_size(args.verrimot)
    if stripped is not None:
        ours += f" ({stripped / 1000:.0f} kB stripped)"
    if args.exe and os.path.exists(args.exe):
        ours += f"; `Verrimot.exe` {kilobytes(args.exe)}"
    else:
        ours += "; `Verrimot.exe` not built"
    return {
        "verrimot": ours,
        "shell-peer": f"the script {os.path.getsize(args.shell_peer)} bytes (zenity, xdotool, "
                      "aplay beside it)",
        "python-peer": f"the script {os.path.getsize(args.python_peer)} bytes (python3, "
                       "tkinter, pynput, aplay beside it)",
    }


def programs(args):
    """(name, argv) of each program to run, in the table's order."""
    every = [("verrimot", [args.verrimot]),
             ("shell-peer", [args.shell_peer, args.resources]),
             ("python-peer", [args.python_peer, args.resources])]
    if not args.only:
        return every
    wanted = args.only.split(",")
    unknown = set(wanted) - {name for name, _ in every}
    if unknown:
        raise SystemExit(f"--only: no program named {', '.join(sorted(unknown))}")
    return [(name, argv) for name, argv in every if name in wanted]


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    for option in ("--verrimot", "--listener", "--shell-peer", "--python-peer", "--resources",
                   "--work", "--out"):
        parser.add_argument(option, required=True)
    parser.add_argument("--exe", help="Verrimot.exe, whose size the table gives")
    parser.add_argument("--ticks", type=int, default=24, help="watched clicks per session")
    parser.add_argument("--no-perf", action="store_true", help="measure with /proc alone")
    parser.add_argument("--only", help="the programs to run, comma-separated (default: all)")
    args = parser.parse_args()
    if args.ticks < 3:
        parser.error("--ticks: at least 3, for two periods between the watched ticks")

    use_perf = not args.no_perf and session.perf_works()
    print(f"perf: {'counting the watched ticks' if use_perf else 'not used'}")
    started = datetime.datetime.now().astimezone()
    host = machine()
    measured = {}
    for name, argv in programs(args):
        length = session.FIRST_TICK + (session.EXTRA_TICKS + args.ticks) * session.PERIOD + 5
        print(f"{name}: one whole session with {args.ticks} ticks watched (about "
              f"{length:.0f} s)", flush=True)
        work = os.path.join(args.work, name)
        shutil.rmtree(work, ignore_errors=True)  # the cues of an earlier run would count
        result = session.run(name, argv, work, args.listener,
                             args.ticks, use_perf)
        measured[name] = figures.Figures(result)

    text = (f"Measured {started:%Y-%m-%d %H:%M %Z} on {host}; "
            f"{'perf stat' if use_perf else '/proc alone (perf not usable here)'}; "
            f"one session each, {args.ticks} ticks watched.\n\n"
            + figures.markdown(measured, sizes(args)))
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "w") as f:
        f.write(text)
    print()
    print(text, end="")
    print(f"\n(written to {args.out}; the sessions' logs are in {args.work})")


if __name__ == "__main__":
    suite.report("bench", main)
