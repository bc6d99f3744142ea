#!/usr/bin/env bash
# The program as `cmake --install` lays it out: every file in its place, the desktop's files valid,
# the installed program playing the demo clip headless and printing a report from its data in
# share/zelvar, the user's files in the XDG folders and none in the prefix, and the desktop entry
# opening a film in the player under Xvfb through `gio launch`.
# Usage: install_test.sh <build folder>
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
xvfb=
player=
cleanup() {
  [ -n "$player" ] && pkill -f "$work/prefix/lib/zelvar/zelvar-player" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "install_test: $*" >&2
  exit 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/zelvar lib/zelvar/zelvar-player share/applications/zelvar.desktop share/mime/packages/zelvar.xml \
  share/metainfo/org.zelvar.Zelvar.metainfo.xml share/man/man1/zelvar.1 share/icons/hicolor/scalable/apps/zelvar.svg \
  share/icons/hicolor/16x16/apps/zelvar.png share/icons/hicolor/256x256/apps/zelvar.png \
  "share/zelvar/Demo/Zelvar Demo.mkv" "share/zelvar/Report/Brief HTML.txt" share/zelvar/Help/english.html \
  share/zelvar/Skins/Compact.zip share/zelvar/Skins/Ember/interface.xml; do
  [ -f "$prefix/$f" ] || fail "missing $f"
done
[ "$(identify -format '%wx%h' "$prefix/share/icons/hicolor/48x48/apps/zelvar.png")" = 48x48 ] || fail "icon size"

# The desktop's files as their own validators see them.
desktop-file-validate "$prefix/share/applications/zelvar.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/org.zelvar.Zelvar.metainfo.xml" >/dev/null
xmllint --noout "$prefix/share/mime/packages/zelvar.xml" "$prefix/share/icons/hicolor/scalable/apps/zelvar.svg"
warnings=$(groff -man -ww -z "$prefix/share/man/man1/zelvar.1" 2>&1)
[ -z "$warnings" ] || fail "manual page: $warnings"
grep -q '^Exec=zelvar %F$' "$prefix/share/applications/zelvar.desktop" || fail "the entry's command"
grep -q '^Actions=Enqueue;PlayNew;Info;$' "$prefix/share/applications/zelvar.desktop" || fail "the entry's actions"

# The installed program, headless, as a new user: plays the demo clip, reads a report template.
home=$work/home
mkdir -p "$home"
before=$(find "$prefix" | sort)
user_env=(HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run"
  ZELVAR_AUDIO_SINK="fakeaudiosink sync=true" PATH="$prefix/bin:$PATH")
mkdir -p "$home/run" && chmod 700 "$home/run"
out=$(env -u DISPLAY -u ZELVAR_HOME "${user_env[@]}" QT_QPA_PLATFORM=offscreen timeout 60 \
  "$prefix/bin/zelvar" "$prefix/share/zelvar/Demo/Zelvar Demo.mkv" /CLOSE)
grep -q "Ended: Zelvar Demo" <<<"$out" || fail "the demo clip did not play: $out"
info=$(env -u DISPLAY -u ZELVAR_HOME "${user_env[@]}" timeout 60 "$prefix/bin/zelvar" /INFO "$prefix/share/zelvar/Demo/Zelvar Demo.mkv")
grep -q "File format: Matroska" <<<"$info" || fail "no report: $info"
[ -f "$home/.config/Zelvar/ZV.xml" ] || fail "the preferences are not in the user's folder"
[ "$(find "$prefix" | sort)" = "$before" ] || fail "the program wrote into its prefix"

# The desktop entry opens a film in the player (the session log, created in the player's folder,
# tells what it played).
display=:$((100 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x700x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
touch "$prefix/lib/zelvar/ZV.log"
player=yes
env -u ZELVAR_HOME "${user_env[@]}" DISPLAY="$display" timeout 30 \
  gio launch "$prefix/share/applications/zelvar.desktop" "$prefix/share/zelvar/Demo/Zelvar Demo.mkv" >/dev/null 2>&1 || true
for _ in $(seq 200); do
  grep -q "Core.Playing: Zelvar Demo" "$prefix/lib/zelvar/ZV.log" && break
  sleep 0.1
done
grep -q "Core.Playing: Zelvar Demo" "$prefix/lib/zelvar/ZV.log" || fail "the desktop entry did not open the film"
echo "install_test: passed"
