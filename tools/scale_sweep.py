#!/usr/bin/python3
"""Every scale at a few resolutions, on one Wayland desktop: the suites' first-click scenario
(tests/harness/wayland_session.py first_click) at each, one headless session apiece, wider than
the CTest rows the suites carry. Each row starts the real verrimot, lets it place the pointer,
checks where the compositor put it and where the first click landed, and ends it.

    /usr/bin/python3 tools/scale_sweep.py DESKTOP [--sizes 2560x1440,3840x2160] [--native]
                                          [--build build/test]

DESKTOP is gnome (every scale mutter offers for each size, in its logical layout; --native
with Xwayland's native scaling, where mutter has it), kde (105 to 300 % in KWin's 5 % steps),
sway or labwc (105 to 300 % in 5 % steps). Build the test preset first. A row takes about
10 s (15 s on GNOME); the table at the end gives each row's result, and the log of a failed
row is under BUILD/scale-sweep. Exit code 1 if any row failed.
"""

import argparse
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HARNESS = os.path.join(ROOT, "tests", "harness")
SKIPPED = 77


def percent_steps():
    return [round(percent / 100, 2) for percent in range(105, 301, 5)]


def mutter_offers(size):
    """The scales mutter offers for a monitor of size, in its logical layout."""
    sys.path.insert(0, HARNESS)
    import desktop
    from gnome_bed import GnomeSession
    with tempfile.TemporaryDirectory(prefix="verrimot-sweep-") as work:
        with desktop.Processes() as processes:
            bed = GnomeSession(processes, work, monitors=(size,), fractional=True)
            return [round(scale, 4) for scale in bed.offered_scales() if scale > 1]


def rows(desktop_name, sizes, native):
    for size in sizes:
        scales = mutter_offers(size) if desktop_name == "gnome" else percent_steps()
        for scale in scales:
            prefix = "scale" if desktop_name in ("sway", "labwc") else "first-click"
            yield f"{prefix}-{size[0]}x{size[1]}-{scale:g}" + ("-native" if native else "")


def command(desktop_name, build, name):
    suite = {"sway": "wlr", "labwc": "wlr"}.get(desktop_name, desktop_name)
    argv = ["/usr/bin/python3", os.path.join(ROOT, "tests", "linux", "suites", suite,
                                             f"{suite}_suite.py"),
            f"{desktop_name}.{name}" if suite == "wlr" else name,
            "--verrimot", os.path.join(build, "verrimot"),
            "--resources", os.path.join(ROOT, "resources"),
            "--artifacts", os.path.join(build, "scale-sweep", "artifacts")]
    if suite == "wlr":
        argv += ["--user", os.path.join(build, "tests", "harness", "verrimot_wlr_user")]
    elif suite == "kde":
        argv += ["--user", os.path.join(build, "tests", "harness", "verrimot_kde_user")]
    return argv


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("desktop", choices=["gnome", "kde", "sway", "labwc"])
    parser.add_argument("--sizes", default="2560x1440,3840x2160")
    parser.add_argument("--native", action="store_true")
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "test"))
    args = parser.parse_args()
    sizes = [tuple(int(n) for n in size.split("x")) for size in args.sizes.split(",")]
    logs = os.path.join(args.build, "scale-sweep")
    os.makedirs(logs, exist_ok=True)
    env = dict(os.environ, PYTHONPATH=HARNESS, PYTHONDONTWRITEBYTECODE="1")
    results = []
    for name in rows(args.desktop, sizes, args.native):
        log = os.path.join(logs, f"{args.desktop}-{name}.log")
        with open(log, "w") as out:
            code = subprocess.run(command(args.desktop, args.build, name), env=env, stdout=out,
                                  stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                  timeout=180).returncode
        verdict = {0: "passed", SKIPPED: "skipped"}.get(code, "FAILED")
        with open(log) as out:
            said = [line.strip() for line in out if "the pointer at" in line or "FAILED" in line]
        results.append((name, verdict, said[-1] if said else ""))
        print(f"{name:40} {verdict:8} {results[-1][2]}", flush=True)
        if verdict == "passed":
            os.remove(log)
    failed = [name for name, verdict, _ in results if verdict == "FAILED"]
    print(f"\n{len(results)} rows, {len(failed)} failed" +
          (f": {', '.join(failed)} (logs in {logs})" if failed else ""))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
