#!/usr/bin/env bash
# Builds Verrimot and runs it on the current X display ($DISPLAY).
#   tools/run.sh            the native Linux build (build/linux/verrimot)
#   tools/run.sh --windows  Verrimot.exe (build/windows), under Wine
# Installs the Debian packages it lacks first (tools/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh

case "${1:-}" in
"")
    cmake --preset linux >/dev/null
    cmake --build --preset linux
    exec build/linux/verrimot
    ;;
--windows)
    cmake --preset windows >/dev/null
    cmake --build --preset windows
    exec wine build/windows/Verrimot.exe
    ;;
*)
    echo "usage: $0 [--windows]" >&2
    exit 2
    ;;
esac
