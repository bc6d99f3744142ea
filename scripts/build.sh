#!/usr/bin/env bash
# Configures and builds one build folder.
# Usage: scripts/build.sh [release|asan|tsan] [extra cmake args...] [-- targets...]
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
shift || true
case "$kind" in
  release) dir=build; type=RelWithDebInfo ;;
  asan) dir=build-asan; type=Asan ;;
  tsan) dir=build-tsan; type=Tsan ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
args=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  args+=("$1")
  shift
done
shift || true
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${args[@]}" >/dev/null
cmake --build "$dir" "${targets[@]}"
