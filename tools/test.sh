#!/usr/bin/env bash
# Builds everything and runs the whole test suite with its quality gates, as CI does:
#   the format check, Verrimot.exe cross-built, the host build with the unit tests, the asset
#   checks and the end-to-end suites (Wine and X11 under Xvfb), the unit tests again under
#   AddressSanitizer + UndefinedBehaviorSanitizer, clang-tidy and cppcheck; last, the release
#   packages (tools/package.sh) and their checks.
# Installs the Debian packages it lacks first (tools/setup.sh). Any failure fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

step() { printf '\n=== %s\n' "$*"; }

step "Packages"
bash tools/setup.sh

export VERRIMOT_WERROR=ON

# The quality gates run one pinned version of the LLVM tools, which Debian 12 and 13 both carry
# (tools/debian-packages.txt): each version formats and finds a little differently, and the
# answer must not depend on the machine.
llvm=19

step "Format (.clang-format, clang-format-$llvm)"
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
"clang-format-$llvm" --dry-run --Werror "${sources[@]}"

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

step "clang-tidy (clang-tidy-$llvm)"
# The host-built code against the host build, then the win32 backend against the windows
# build, parsed by clang as the MinGW-w64 target with the cross compiler's C++ library.
tidy() { # compile-commands-dir, extra clang-tidy arguments..., then the files on stdin
    local db=$1
    shift
    xargs -P "$jobs" -n 1 "clang-tidy-$llvm" -p "$db" --quiet "$@"
}
mapfile -t host < <(git ls-files ':(glob)form/*.cpp' ':(glob)modules/*.cpp' \
    ':(glob)runtime/*.cpp' ':(glob)platform/shared/*.cpp' ':(glob)platform/sim/*.cpp' \
    ':(glob)platform/x11/*.cpp' \
    ':(glob)resources/assetgen/*.cpp')
mingw=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
cross=(--extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-nostdinc++)
for dir in include/c++ include/c++/x86_64-w64-mingw32 include/c++/backward; do
    cross+=("--extra-arg=-isystem$mingw/$dir")
done
{
    printf '%s\n' "${host[@]}" | tidy build/test
    git ls-files ':(glob)platform/win32/*.cpp' | tidy build/windows "${cross[@]}"
} 2>&1 | tee build/test/clang-tidy.log
if grep -q -E '(warning|error):' build/test/clang-tidy.log; then
    echo "clang-tidy reported findings" >&2
    exit 1
fi

step "cppcheck"
# useStlAlgorithm: a plain loop is kept where it reads better than the algorithm.
# normalCheckLevelMaxBranches: cppcheck 2.11 and later only say that they limit the analysis
# of branches (2.10 has no other level).
cppcheck --project=build/test/compile_commands.json -i build -i tests -q --std=c++20 \
    --enable=warning,style,performance,portability --inline-suppr --error-exitcode=1 \
    --suppress=missingIncludeSystem --suppress=useStlAlgorithm \
    --suppress=normalCheckLevelMaxBranches

step "Release packages (.deb and Windows zip)"
bash tools/package.sh
python3 -B tests/package/check_packages.py --packages build/packages

step "All passed"
