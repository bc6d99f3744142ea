#!/usr/bin/env bash
# The whole program as users start it, against VLC, GStreamer's playbin with ximagesink and mpv: the
# same two 1080p films (MPEG-4 + MP3 in AVI, H.264 + AAC in Matroska, made here by ffmpeg) played
# to their end into X windows under Xvfb (1920x1200) with openbox, sound into a null output that
# keeps time. Each run gives the CPU seconds of the player and of the X server, the peak resident
# memory and the pictures dropped; the players alternate within every round.
#
# Cases: the program as it opens a film (the window takes the film's size within the screen), in
# its default window (OnOpen.Resize off: 648x488) and in full screen; VLC at the film's own size,
# at the picture sizes the program showed in the same round, and in full screen; playbin and mpv
# at the film's own size.
#
# Usage: bench/players.sh [build folder] [rounds] [avi|mkv]
# VLC refuses to run as root: as root it runs as the user "zvbench", made when missing.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
rounds=${2:-3}
only=${3:-}
for tool in vlc mpv ffmpeg Xvfb openbox /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "players.sh: $tool is missing (apt-get install vlc mpv ffmpeg xvfb openbox time)" >&2; exit 1; }
done
work=$(mktemp -d /tmp/zv-players.XXXXXX)
chmod 755 "$work"
display=:93
trap 'kill $wm $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT

vlcuser=()
if [ "$(id -u)" -eq 0 ]; then
  id zvbench >/dev/null 2>&1 || useradd -m zvbench
  vlcuser=(setpriv --reuid zvbench --regid zvbench --clear-groups env HOME=/home/zvbench)
fi

echo "== making the films"
common=(-v error -y -fflags +bitexact -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=12
  -f lavfi -i sine=frequency=440:sample_rate=44100:duration=12 -ac 2 -flags:v +bitexact -flags:a +bitexact)
ffmpeg "${common[@]}" -c:v mpeg4 -b:v 8M -g 25 -c:a libmp3lame -b:a 128k "$work/film.avi"
ffmpeg "${common[@]}" -c:v libx264 -preset veryfast -crf 20 -c:a aac "$work/film.mkv"
chmod 644 "$work"/film.*

Xvfb $display -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=$display
openbox >/dev/null 2>&1 &
wm=$!
sleep 1
ticks=$(getconf CLK_TCK)
xcpu() { awk -v t="$ticks" '{printf "%.2f", ($14 + $15) / t}' /proc/$xvfb/stat; }

# The program's folders as a new user has them: the preferences its first start writes, and the
# same with the window kept at its size when a film opens.
export ZELVAR_AUDIO_SINK="fakeaudiosink sync=true" XDG_RUNTIME_DIR=$work/run ZELVAR_STATS=1
mkdir -p -m 700 "$work/run" "$work/home-default"
ZELVAR_HOME=$work/home-default ZELVAR_QUIT_AFTER_START=1 "$build/bin/zelvar" /NEW >/dev/null 2>&1
cp -a "$work/home-default" "$work/home-small"
sed -i 's/<OnOpen Resize="1"/<OnOpen Resize="0"/' "$work/home-small/ZV.xml"
grep -q '<OnOpen Resize="0"' "$work/home-small/ZV.xml" || { echo "players.sh: cannot set OnOpen.Resize" >&2; exit 1; }
# With a message and a subtitle on the picture all the time: the film's information shown for longer
# than the film, and a subtitle file found beside it (in a folder of its own, where the other players
# do not look for it).
cp -a "$work/home-default" "$work/home-osd"
sed -i 's/<Info Show="1" Duration="4"/<Info Show="1" Duration="30"/; s/AutoLoad="0" Pos1=/AutoLoad="1" Pos1=/;
  s/InfoStr="[^"]*"/InfoStr="A message over the picture"/' "$work/home-osd/ZV.xml"
grep -q 'Duration="30"' "$work/home-osd/ZV.xml" && grep -q 'AutoLoad="1" Pos1=' "$work/home-osd/ZV.xml" ||
  { echo "players.sh: cannot set the OSD preferences" >&2; exit 1; }
mkdir -p "$work/osd"
for film in avi mkv; do
  ln "$work/film.$film" "$work/osd/film.$film"
  printf '1\r\n00:00:00,000 --> 00:00:13,000\r\nA subtitle line on the picture\r\n' > "$work/osd/film.srt"
done
# With the Matroska film's own subtitle track on the picture all the time (no file beside it).
cp -a "$work/home-osd" "$work/home-embedded"
sed -i 's/<Info Show="1" Duration="30"/<Info Show="1" Duration="4"/' "$work/home-embedded/ZV.xml"
mkdir -p "$work/embedded"
ffmpeg -v error -y -i "$work/film.mkv" -i "$work/osd/film.srt" -map 0 -map 1 -c copy -c:s srt \
  -metadata:s:s:0 language=eng "$work/embedded/film.mkv"
# With brightness, contrast and saturation changed for both films, as the per-file settings keep them.
cp -a "$work/home-default" "$work/home-bcs"
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<MEDIASETTINGS app="Zelvar">'
  for film in avi mkv; do
    hash=$(head -c 65536 "$work/film.$film" | md5sum | cut -d' ' -f1 | tr a-f A-F)
    echo "<MEDIA id=\"$hash\" used=\"0\" BCS=\"60,60,65\"/>"
  done
  echo '</MEDIASETTINGS>'
} > "$work/home-bcs/ms.xml"
cat > "$work/drops.lua" <<'EOF'
local vo, dec = 0, 0
mp.observe_property("frame-drop-count", "number", function(_, v) if v then vo = v end end)
mp.observe_property("decoder-frame-drop-count", "number", function(_, v) if v then dec = v end end)
mp.register_event("shutdown", function() io.stdout:write(string.format("dropped %d\n", vo + dec)) end)
EOF

# measure <film> <case> <command...>: one run, a line "film case cpu xcpu rss_kib dropped size first",
# the last the CPU seconds from the start of the process to its first picture (the program tells it;
# playbin's driver measures it in a run of its own).
measure() {
  local film=$1 case=$2
  shift 2
  local x0 x1 arg
  # Pages not read for a while may be dropped (proactive reclaim on the development machine): every
  # player starts with the film in the page cache, not only the one that follows another.
  for arg in "$@"; do [ -f "$arg" ] && cat "$arg" >/dev/null; done
  x0=$(xcpu)
  /usr/bin/time -f "%U %S %M" -o "$work/time" "$@" >"$work/out" 2>"$work/err" || true
  x1=$(xcpu)
  local drops size=- first=-
  case $case in
    zelvar*)
      drops=$(sed -n 's/^Zelvar: Pictures: [0-9]* shown, \([0-9]*\) dropped.*/\1/p' "$work/err" | tail -1)
      size=$(sed -n 's/^Zelvar: Pictures: .* in \([0-9]*x[0-9]*\);.*/\1/p' "$work/err" | tail -1)
      first=$(sed -n 's/^Zelvar: Pictures: .* the first after \([0-9]*\) ms of CPU$/\1/p' "$work/err" | tail -1)
      [ -n "$first" ] && first=$(echo "scale=3; $first / 1000" | bc) ;;
    vlc*) drops=$(grep -c "too late to be displayed" "$work/err" || true) ;;
    mpv) drops=$(sed -n 's/^dropped //p' "$work/out") ;;
    playbin) drops=$(sed -n 's/^ended: [0-9]* shown, \([0-9]*\) dropped/\1/p' "$work/out")
      first=$("$build/bench/zv_peer_playbin" first "$film_file") ;;
  esac
  read -r user sys rss < <(tail -1 "$work/time")
  echo "$film $case $(echo "$user + $sys + $x1 - $x0" | bc) $(echo "$x1 - $x0" | bc) $rss ${drops:-?} ${size:-?} ${first:-?}" |
    tee -a "$work/results"
}

# The program's folder for one run, as it was before the first one.
fresh() {
  rm -rf "$work/run-home"
  cp -a "$work/home-$1" "$work/run-home"
}
zv=(env ZELVAR_HOME="$work/run-home" "$build/bin/zelvar" /NEW)
vlc=("${vlcuser[@]}" vlc -I dummy -v --no-video-title-show --vout=xcb_x11 --aout=dummy --play-and-exit)
size_of() { awk -v f="$1" -v c="$2" '$1 == f && $2 == c {s = $7} END {print s}' "$work/results"; }

for round in $(seq "$rounds"); do
  for film in avi mkv; do
    [ -n "$only" ] && [ "$only" != "$film" ] && continue
    f=$work/film.$film
    film_file=$f
    echo "== round $round, $film"
    # The cases with the OSD or the picture controls right after the run they are compared with, so
    # that the machine's speed, which drifts over a round, is the same for both.
    fresh default && measure $film zelvar "${zv[@]}" "$f" /CLOSE
    fresh osd && measure $film zelvar-osd "${zv[@]}" "$work/osd/film.$film" /CLOSE
    [ $film = mkv ] && fresh embedded && measure $film zelvar-embedded "${zv[@]}" "$work/embedded/film.mkv" /CLOSE
    fresh bcs && measure $film zelvar-bcs "${zv[@]}" "$f" /CLOSE
    measure $film vlc "${vlc[@]}" "$f"
    fresh small && measure $film zelvar-small "${zv[@]}" "$f" /CLOSE
    measure $film playbin "$build/bench/zv_peer_playbin" end "$f"
    # VLC keeps its window at the film's size whatever --width says; --zoom scales it.
    w=$(size_of $film zelvar | cut -dx -f1)
    measure $film vlc-as-zelvar "${vlc[@]}" --zoom="$(echo "$w / 1920" | bc -l)" "$f"
    fresh default && measure $film zelvar-full "${zv[@]}" /FULLSCREEN "$f" /CLOSE
    fresh bcs && measure $film zelvar-bcs-full "${zv[@]}" /FULLSCREEN "$f" /CLOSE
    measure $film vlc-full "${vlc[@]}" --fullscreen "$f"
    measure $film mpv mpv --vo=x11 --ao=null --really-quiet --script="$work/drops.lua" "$f"
    w=$(size_of $film zelvar-small | cut -dx -f1)
    measure $film vlc-as-small "${vlc[@]}" --zoom="$(echo "$w / 1920" | bc -l)" "$f"
  done
done

median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
col() { awk -v f="$1" -v c="$2" -v k="$3" '$1 == f && $2 == c {print $k}' "$work/results"; }
echo
echo "== medians of $rounds rounds: CPU seconds (player + X server), of which the X server, peak RSS, pictures dropped,"
echo "   CPU seconds from the start to the first picture"
for film in avi mkv; do
  [ -n "$only" ] && [ "$only" != "$film" ] && continue
  for c in zelvar vlc-as-zelvar zelvar-small vlc-as-small zelvar-full vlc-full vlc playbin mpv zelvar-osd zelvar-bcs \
    zelvar-bcs-full zelvar-embedded; do
    [ -z "$(col $film $c 3)" ] && continue
    printf "%s %-14s cpu %6.2f s  x %5.2f s  rss %4d MiB  dropped %s  size %s  first %s\n" $film $c \
      "$(col $film $c 3 | median)" "$(col $film $c 4 | median)" "$(( $(col $film $c 5 | median | cut -d. -f1) / 1024 ))" \
      "$(col $film $c 6 | tr '\n' ' ' | sed 's/ $//')" "$(col $film $c 7 | sort -u | tr '\n' ' ' | sed 's/ $//')" \
      "$(col $film $c 8 | grep -v '?' | median)"
  done
  ratio() { echo "$(col $film "$1" "$3" | median) / $(col $film "$2" "$3" | median)" | bc -l | cut -c1-5; }
  echo "$film ratios: window $(ratio zelvar vlc-as-zelvar 3) x VLC same size, $(ratio zelvar vlc 3) x VLC own size," \
    "$(ratio zelvar playbin 3) x playbin; small window $(ratio zelvar-small vlc-as-small 3) x VLC;" \
    "full screen $(ratio zelvar-full vlc-full 3) x VLC, $(ratio zelvar-full playbin 3) x playbin;" \
    "memory $(ratio zelvar mpv 5) x mpv, $(ratio zelvar playbin 5) x playbin;" \
    "first picture $(ratio zelvar playbin 8) x playbin;" \
    "with the OSD $(ratio zelvar-osd zelvar 3) x, with picture controls $(ratio zelvar-bcs zelvar 3) x" \
    "(full screen $(ratio zelvar-bcs-full zelvar-full 3) x) the program without them"
  [ -n "$(col $film zelvar-embedded 3)" ] && echo "$film with its own subtitle track: CPU $(ratio zelvar-embedded zelvar 3) x," \
    "memory $(ratio zelvar-embedded zelvar 5) x the program without it"
done
