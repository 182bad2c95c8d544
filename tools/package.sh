#!/usr/bin/env bash
# Builds the two release packages into build/packages/:
#   verrimot_<version>_amd64.deb          the Linux build, made by CPack (cmake/packaging.cmake),
#                                         with Debian's hardening flags from dpkg-buildflags;
#                                         it recommends xwayland, which the boxes need in
#                                         Wayland sessions
#   Verrimot-<version>-windows-x64.zip    Verrimot.exe, README.txt and LICENSE.txt, with CRLF
#                                         line ends for Windows' editors
#   SHA256SUMS                            the two files' SHA-256 sums
# Each is built in a folder of its own under build/package/, apart from the other presets.
# Installs the Debian packages it lacks first (tools/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
out=build/packages
linux=build/package/linux
windows=build/package/windows

bash tools/setup.sh
rm -rf "$out"
mkdir -p "$out"

echo "=== verrimot, the Debian package"
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cmake --preset linux -B "$linux" \
    -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
cmake --build "$linux" -j "$jobs"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$linux/CMakeCache.txt")
(cd "$linux" && cpack -G DEB -B "$root/$linux/cpack")
deb=verrimot_${version}_$(dpkg --print-architecture).deb
cp "$linux/cpack/$deb" "$out/"

echo "=== Verrimot.exe, the Windows zip"
cmake --preset windows -B "$windows" -DVERRIMOT_TESTS=OFF >/dev/null
cmake --build "$windows" -j "$jobs"
zip=Verrimot-${version}-windows-x64.zip
stage=$windows/zip
rm -rf "$stage"
mkdir -p "$stage"
cp "$windows/Verrimot.exe" "$stage/"
crlf() { sed -e 's/\r$//' -e 's/$/\r/' "$@"; }
crlf packaging/windows/README.txt | sed "s/@VERSION@/$version/g" >"$stage/README.txt"
crlf LICENSE >"$stage/LICENSE.txt"
# Stamped with the last commit's time, not the build's: the same sources give the same zip.
stamp=$(date -u -d "@$(git log -1 --format=%ct 2>/dev/null || date +%s)" '+%Y-%m-%d %H:%M:%S')
(cd "$stage" && cmake -E tar cf "$root/$out/$zip" --format=zip --mtime="$stamp UTC" \
    Verrimot.exe README.txt LICENSE.txt)

# The sums a release lists beside its files, in sha256sum's format (sha256sum --check).
(cd "$out" && sha256sum -- "$deb" "$zip" >SHA256SUMS)

echo "=== Packages in $out"
ls -l "$out"
