#!/usr/bin/env bash
# Installs the Debian packages in tools/debian-packages.txt that are missing. Needs root (or
# sudo) only when something is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# "name" or "name ?": the latter only where the release carries it.
missing=() optional=()
while read -r package mark _; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = installed ] && continue
    if [ "$mark" = "?" ]; then optional+=("$package"); else missing+=("$package"); fi
done < <(grep -v -E '^\s*(#|$)' "$here/debian-packages.txt")
[ ${#missing[@]} -eq 0 ] && [ ${#optional[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
for package in ${optional[@]+"${optional[@]}"}; do
    # (the policy read whole first: grep -q ending early would fail the pipe under pipefail)
    policy=$(apt-cache policy "$package" 2>/dev/null || true)
    if grep -q -E 'Candidate: [^(]' <<<"$policy"; then
        missing+=("$package")
    else
        echo "Not in this release, left out: $package"
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
