#!/usr/bin/env bash
# Builds everything and runs the whole test suite with its quality gates, as CI does:
#   the format check, Verrimot.exe cross-built, the host build with the unit tests, the asset
#   checks and the end-to-end suites (Wine and X11 under Xvfb), the unit tests again under
#   AddressSanitizer + UndefinedBehaviorSanitizer, clang-tidy and cppcheck.
# Installs the Debian packages it lacks first (tools/setup.sh). Any failure fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

step() { printf '\n=== %s\n' "$*"; }

step "Packages"
bash tools/setup.sh

export VERRIMOT_WERROR=ON

step "Format (.clang-format)"
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror "${sources[@]}"

step "Verrimot.exe (MinGW-w64)"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

step "Host build"
cmake --preset test -DVERRIMOT_WINDOWS_BUILD_DIR="$root/build/windows" \
    -DVERRIMOT_WINDOWS_EXE="$root/build/windows/Verrimot.exe" >/dev/null
cmake --build --preset test -j "$jobs"

step "Tests"
ctest --preset test -j "$jobs"

step "Unit tests under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"

step "clang-tidy"
mapfile -t product < <(git ls-files 'form/*.cpp' 'modules/*.cpp' 'platform/*.cpp' \
    'platform/sim/*.cpp' 'platform/x11/*.cpp')
printf '%s\n' "${product[@]}" |
    xargs -P "$jobs" -n 1 clang-tidy -p build/test --quiet 2>&1 |
    tee build/test/clang-tidy.log
if grep -q -E '(warning|error):' build/test/clang-tidy.log; then
    echo "clang-tidy reported findings" >&2
    exit 1
fi

step "cppcheck"
# useStlAlgorithm: a plain loop is kept where it reads better than the algorithm.
cppcheck --project=build/test/compile_commands.json -i build -i tests -q --std=c++20 \
    --enable=warning,style,performance,portability --inline-suppr --error-exitcode=1 \
    --suppress=missingIncludeSystem --suppress=useStlAlgorithm

step "All passed"
