#!/usr/bin/env bash
# The benchmarks in one command: installs the Debian packages it lacks (tools/setup.sh), builds
# verrimot (preset linux), Verrimot.exe (preset windows, for its size) and the suites'
# instruments (the XInput listener, the KDE user), then runs one whole session of verrimot, one
# of the shell-script peer (bench/peers/verrimot-peer.sh) and one of the Python peer
# (bench/peers/verrimot-peer.py), each on a private Xvfb, and prints the table of their costs.
# The table is also written to build/bench/results.md; the sessions' logs stay in
# build/bench/sessions. Then what the ticks cost the whole desktop session, on X11, in
# headless GNOME and KDE Plasma Wayland sessions and, where installed, sway's (bench/desktops.py, into
# build/bench/desktops.md). Everything it builds goes under build/bench.
#
#     bash bench/run.sh [--ticks N] [--no-perf] [--only NAME,...]   (about 15 minutes with 24 ticks)
#
# --work DIR and --out FILE put the sessions and the table elsewhere, for a second run (the
# hour-long one) beside the usual one.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build/bench
jobs=$(nproc)

step() { printf '\n=== %s\n' "$*"; }

step "Packages"
bash tools/setup.sh

step "verrimot (preset linux) and the instruments: the XInput listener, the KDE user"
# The instruments are the test suites' own (tests/harness), built beside the same verrimot.
cmake --preset linux -B "$out/linux" -DVERRIMOT_TESTS=ON -DVERRIMOT_WINDOWS_SUITE=OFF >/dev/null
cmake --build "$out/linux" --target verrimot verrimot_xi_listener verrimot_kde_user -j "$jobs"
# The wlroots user, where the build has the wlroots path (not on Debian 12).
cmake --build "$out/linux" --target verrimot_wlr_user -j "$jobs" 2>/dev/null ||
    echo "no wlroots path in this build: sway's column is not measured" >&2

step "Verrimot.exe (preset windows)"
exe=$out/windows/Verrimot.exe
if ! { cmake --preset windows -B "$out/windows" >/dev/null &&
    cmake --build "$out/windows" --target verrimot_win32 -j "$jobs"; }; then
    echo "Verrimot.exe did not build; the table says so and the benchmarks go on" >&2
    exe=
fi

step "Sessions"
export PYTHONDONTWRITEBYTECODE=1 # no __pycache__ in the source tree
export PYTHONPATH=$root/tests/harness # the instruments the test suites share
python3 bench/bench.py --verrimot "$out/linux/verrimot" \
    --listener "$out/linux/tests/harness/verrimot_xi_listener" \
    --shell-peer "$root/bench/peers/verrimot-peer.sh" \
    --python-peer "$root/bench/peers/verrimot-peer.py" --resources "$root/resources" \
    ${exe:+--exe "$exe"} --work "$out/sessions" --out "$out/results.md" "$@"

step "Desktops: X11, GNOME, KDE Plasma and sway on Wayland"
# Debian's own python3: the GNOME and KDE beds need its GObject bindings.
/usr/bin/python3 bench/desktops.py --verrimot "$out/linux/verrimot" \
    --listener "$out/linux/tests/harness/verrimot_xi_listener" --resources "$root/resources" \
    --kde-user "$out/linux/tests/harness/verrimot_kde_user" \
    --wlr-user "$out/linux/tests/harness/verrimot_wlr_user" \
    --work "$out/desktops" --out "$out/desktops.md"
