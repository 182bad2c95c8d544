#!/usr/bin/env python3
"""Creates the Wine prefix that the suite's scenarios start from, each from a copy of its own.

A fresh prefix (wineboot -i) in which the X11 driver does not wait for a window manager: on a
bare Xvfb it otherwise waits up to 2 s each time it hides a window, so a message box would
return 2 s after its key and shift every time after it.

Usage (with tests/harness on PYTHONPATH, as CTest runs it):
       make_prefix.py PREFIX           make it (anew)
       make_prefix.py --remove PREFIX  remove it and what Wine made for it
"""

import os
import shutil
import subprocess
import sys
import tempfile

import desktop

BOOT_TIMEOUT = 180.0
STEP_TIMEOUT = 60.0


def wine_env(prefix, home):
    # No display and no bus: a prefix is made without a desktop session.
    env = dict(desktop.clean_environment(), DBUS_SESSION_BUS_ADDRESS="disabled:")
    env.update(
        WINEPREFIX=prefix,
        HOME=home,
        WINEDEBUG="-all",
        # No offer to install Mono or Gecko: nothing here needs them.
        WINEDLLOVERRIDES="mscoree,mshtml=",
    )
    return env


def run(argv, env, timeout, log):
    try:
        done = subprocess.run(
            argv, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log, timeout=timeout
        )
    except subprocess.TimeoutExpired:
        raise desktop.Failure(f"{' '.join(argv)} did not finish within {timeout:g} s") from None
    if done.returncode != 0:
        raise desktop.Failure(f"{' '.join(argv)} failed with exit code {done.returncode}")


def make_prefix(prefix):
    prefix = os.path.abspath(prefix)
    remove_prefix(prefix)
    home = prefix + ".home"
    os.makedirs(home)
    env = wine_env(prefix, home)
    log_path = prefix + ".log"
    with open(log_path, "w") as log:
        try:
            run(["wineboot", "-i"], env, BOOT_TIMEOUT, log)
            run(
                ["wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed",
                 "/d", "N", "/f"],
                env,
                STEP_TIMEOUT,
                log,
            )
            # The registry reaches the disk when the prefix's wineserver ends.
            run([desktop.wineserver(), "-w"], env, STEP_TIMEOUT, log)
        except BaseException:
            subprocess.run([desktop.wineserver(), "-k"], env=env, timeout=STEP_TIMEOUT)
            raise
    with open(os.path.join(prefix, "user.reg")) as registry:
        if '"Managed"="N"' not in registry.read():
            raise desktop.Failure("the prefix's registry lacks X11 Driver Managed=N")


def remove_prefix(prefix):
    prefix = os.path.abspath(prefix)
    # Debian's Wine keeps the prefix's server sockets in a folder of its own under /tmp and
    # names it in the prefix; the scenarios' copies share it. Every server has ended by now.
    try:
        with open(os.path.join(prefix, "wineserver")) as named:
            sockets = named.read().strip()
        if sockets.startswith("wine-") and "/" not in sockets:
            shutil.rmtree(os.path.join(tempfile.gettempdir(), sockets), ignore_errors=True)
    except FileNotFoundError:
        pass
    for path in (prefix, prefix + ".home"):
        shutil.rmtree(path, ignore_errors=True)
    if os.path.exists(prefix + ".log"):
        os.remove(prefix + ".log")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--remove":
        remove_prefix(sys.argv[2])
        return
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    try:
        make_prefix(sys.argv[1])
    except desktop.Failure as failure:
        log_path = os.path.abspath(sys.argv[1]) + ".log"
        if os.path.exists(log_path):
            with open(log_path, errors="replace") as log:
                print(log.read()[-4000:], file=sys.stderr)
        print(f"FAIL: {failure}", file=sys.stderr)
        sys.exit(1)
    print(f"Wine prefix ready in {sys.argv[1]}")


if __name__ == "__main__":
    main()
