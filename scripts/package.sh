#!/usr/bin/env bash
# Makes the Debian package from the tree into build/package/: debian/rules installs the release
# build (compiled first only when there is none) into the package. With --check, lintian must find
# no error, and the program unpacked from the package into a temporary root must play the demo
# clip headless and print a file's report.
# Usage: scripts/package.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/package
export DEB_BUILD_OPTIONS="nocheck noautodbgsym ${DEB_BUILD_OPTIONS:-}"
dpkg-buildpackage -b -us -uc >build/package.log 2>&1 || {
  tail -30 build/package.log >&2
  exit 1
}
mkdir -p "$out"
version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)
for f in ../zelvar_"${version}"_"${arch}".{deb,buildinfo,changes}; do
  mv -f "$f" "$out/"
done
deb=$out/zelvar_${version}_${arch}.deb
echo "package.sh: $deb"
[ "${1:-}" = "--check" ] || exit 0

lintian --fail-on error --suppress-tags-from-file /dev/null "$deb"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
home=$root/home
mkdir -p "$home/run" && chmod 700 "$home/run"
run() {
  env -u DISPLAY -u ZELVAR_HOME HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run" \
    QT_QPA_PLATFORM=offscreen ZELVAR_AUDIO_SINK="fakeaudiosink sync=true" timeout 60 "$root/usr/bin/zelvar" "$@"
}
demo="$root/usr/share/zelvar/Demo/Zelvar Demo.mkv"
run "$demo" /CLOSE | grep -q "Ended: Zelvar Demo" || { echo "package.sh: the packaged program did not play" >&2; exit 1; }
run /INFO "$demo" | grep -q "File format: Matroska" || { echo "package.sh: no report" >&2; exit 1; }
echo "package.sh: the package is clean and its program plays"
