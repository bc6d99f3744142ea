#!/usr/bin/env bash
# Start-up to a shown main window and an orderly exit, against the smallest Qt program that does
# the same, both under Xvfb and in a D-Bus session of their own, as on a desktop (without one, Qt
# starts dbus-launch for the program's media-player interface). Usage: bench/startup.sh [build folder]
# [earlier player]: an earlier build's zelvar-player, this one's and the peer start in turn, 80 times each,
# and the medians are compared (back-to-back runs of one program drift more than the change).
set -euo pipefail
build=${1:-build}
home=$(mktemp -d)
trap 'rm -rf "$home"; kill $xvfb 2>/dev/null || true' EXIT
Xvfb :97 -screen 0 1280x800x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
mkdir -m 700 "$home/run"
export DISPLAY=:97 ZELVAR_HOME=$home XDG_RUNTIME_DIR=$home/run ZELVAR_QUIT_AFTER_START=1
if [ -n "${2:-}" ]; then
  dbus-run-session -- python3 - "$2" "$build/bin/zelvar-player" "$build/bench/zv_peer_qt_window" <<'EOF'
import statistics, subprocess, sys, time
names = ["earlier", "player", "peer"]
times = {n: [] for n in names}
progs = list(zip(names, sys.argv[1:]))
for i in range(83):
    # Each program takes each place in the round in turn: the one after another program's exit
    # starts a few ms slower (the same binary measured 5 ms apart in fixed places).
    for name, prog in progs[i % 3:] + progs[:i % 3]:
        start = time.perf_counter()
        subprocess.run([prog], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        if i >= 3:  # warm-ups
            times[name].append((time.perf_counter() - start) * 1000)
median = {n: statistics.median(t) for n, t in times.items()}
for n in names:
    print(f"{n:8} median {median[n]:.1f} ms")
print(f"ratio to the peer: earlier {median['earlier'] / median['peer']:.2f}, player {median['player'] / median['peer']:.2f}")
EOF
  exit
fi
dbus-run-session -- hyperfine --warmup 3 --runs 30 -N \
  "$build/bin/zelvar" \
  "$build/bench/zv_peer_qt_window"
