#!/usr/bin/env bash
# Builds everything and runs the whole test suite with its quality gates, as CI does:
#   the format check and pyflakes3 over the Python scripts; the test preset's build (verrimot,
#   Verrimot.exe through the windows preset, the unit tests and the suites' helpers) with
#   warnings as errors; the whole suite with `ctest --preset test` (every test of tests/, the
#   end-to-end suites' desktop sessions as many at a time as cmake/desktop_suite.cmake says), bounded in
#   time; the unit tests again under AddressSanitizer + UndefinedBehaviorSanitizer; clang-tidy
#   and cppcheck on every source the builds compile; last, the release packages
#   (tools/package.sh) and their checks.
# Installs the Debian packages it lacks first (tools/setup.sh). Any failure fails the run.
#
# A test that hangs ends itself before its CTest TIMEOUT, saying where it was and with its
# evidence (tests/harness/suite.py); and the whole run of the suite is bounded as well
# (VERRIMOT_TEST_MINUTES, 60 by default): past it CTest starts no more tests and ends those still
# running, and the summary names them, and the tests that never ran, instead of CI's job limit
# killing the run with nothing said.
#
#   tools/test.sh --linux-only   the build with warnings as errors and the whole suite, without
#                                the Windows build's suite and the LLVM gates: for the next
#                                Debian release (forky), which has no Wine and no LLVM 19
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

step() { printf '\n=== %s\n' "$*"; }

# ctest --preset test with the whole run's bound; on a failure, the tests that never ran too.
run_tests() {
    local log=build/test/ctest-run.log stop code=0
    stop=$(date -d "+${VERRIMOT_TEST_MINUTES:-60} min" +%H:%M:%S)
    echo "(the tests stop at $stop at the latest)"
    ctest --preset test -j "$jobs" --stop-time "$stop" "$@" 2>&1 | tee "$log" || code=$?
    if [ "$code" -ne 0 ]; then
        # CTest leaves the tests it did not start before the stop time out of its summary.
        ctest --preset test -N "$@" | sed -n 's/^ *Test *#[0-9]*: //p' | sort >"$log.all"
        sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .*/\1/p' "$log" | sort >"$log.done"
        if comm -23 "$log.all" "$log.done" | grep -q .; then
            echo "These tests did not run (the stop time came first):"
            comm -23 "$log.all" "$log.done" | sed 's/^/\t/'
        fi
    fi
    return "$code"
}

step "Packages"
bash tools/setup.sh

export VERRIMOT_WERROR=ON

if [ "${1:-}" = --linux-only ]; then
    step "Build (the test preset without Verrimot.exe: verrimot and the tests)"
    cmake --preset test -DVERRIMOT_WINDOWS_SUITE=OFF >/dev/null
    cmake --build --preset test -j "$jobs"
    step "Tests (the Windows build's aside)"
    run_tests
    step "All passed (the Linux build only)"
    exit 0
fi

# The quality gates run one pinned version of the LLVM tools, which Debian 12 and 13 both carry
# (tools/debian-packages.txt): each version formats and finds a little differently, and the
# answer must not depend on the machine.
llvm=19

step "Format (.clang-format, clang-format-$llvm)"
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
"clang-format-$llvm" --dry-run --Werror "${sources[@]}"

step "Python (pyflakes3): the suites, the harness, the benchmarks and the tools"
# Names used but never defined, imports and variables left unused, and the like; no style.
mapfile -t scripts < <(git ls-files 'tests/*.py' 'bench/*.py' 'tools/*.py')
pyflakes3 "${scripts[@]}"

step "Build (the test preset: verrimot, Verrimot.exe, the tests)"
cmake --preset test >/dev/null
cmake --build --preset test -j "$jobs"

step "Tests"
run_tests

step "Unit tests under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"

step "clang-tidy (clang-tidy-$llvm)"
# Every source the builds compile, as their compile_commands.json list them, the tests' aside:
# the host build's against it, and the files only the windows build compiles against that one,
# parsed by clang as the MinGW-w64 target with the cross compiler's C++ library. A new folder
# is checked as soon as a build compiles it.
sources() { # compile_commands.json, then those of other builds whose files to leave out
    python3 - "$root" "$@" <<'PY'
import json, os, sys
root, mine, *others = sys.argv[1:]
def files(db):
    with open(db) as f:
        return {os.path.realpath(os.path.join(e["directory"], e["file"])) for e in json.load(f)}
skip = set().union(*(files(db) for db in others))
for path in sorted(files(mine) - skip):
    relative = os.path.relpath(path, root)
    # The C++ sources: a build may list its resource script (.rc) too.
    if relative.endswith(".cpp") and not relative.startswith(("tests/", "build/", "..")):
        print(relative)
PY
}
tidy() { # compile-commands-dir, extra clang-tidy arguments..., then the files on stdin
    local db=$1
    shift
    xargs -P "$jobs" -n 1 "clang-tidy-$llvm" -p "$db" --quiet "$@"
}
mingw=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
# The windows build's commands less the GCC options clang does not know (-fno-declone-ctor-dtor,
# cmake/mingw-w64-x86_64.cmake).
mkdir -p build/windows-tidy
sed 's/ -fno-declone-ctor-dtor//g' build/windows/compile_commands.json \
    >build/windows-tidy/compile_commands.json
cross=(--extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-nostdinc++)
for dir in include/c++ include/c++/x86_64-w64-mingw32 include/c++/backward; do
    cross+=("--extra-arg=-isystem$mingw/$dir")
done
{
    sources build/test/compile_commands.json | tidy build/test
    sources build/windows/compile_commands.json build/test/compile_commands.json |
        tidy build/windows-tidy "${cross[@]}"
} 2>&1 | tee build/test/clang-tidy.log
if grep -q -E '(warning|error):' build/test/clang-tidy.log; then
    echo "clang-tidy reported findings" >&2
    exit 1
fi

step "cppcheck"
# useStlAlgorithm: a plain loop is kept where it reads better than the algorithm.
# normalCheckLevelMaxBranches: cppcheck 2.11 and later only say that they limit the analysis
# of branches (2.10 has no other level).
# invalidLifetime in runtime/events.cpp: cppcheck 2.10 takes the text endWithErrorBox is given,
# a string_view of its caller's string that lives through the whole call, for a dangling one.
cppcheck --project=build/test/compile_commands.json -i build -i tests -q --std=c++20 \
    --enable=warning,style,performance,portability --inline-suppr --error-exitcode=1 \
    --suppress=missingIncludeSystem --suppress=useStlAlgorithm \
    --suppress=normalCheckLevelMaxBranches --suppress=invalidLifetime:runtime/events.cpp

step "Release packages (.deb and Windows zip)"
bash tools/package.sh
python3 -B tests/package/check_packages.py --packages build/packages

step "All passed"
