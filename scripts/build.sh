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
# File by file unless the caller asks for unity sources (scripts/test.sh does).
args=(-DCMAKE_UNITY_BUILD=OFF)
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  args+=("$1")
  shift
done
shift || true
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
# Paths below the checkout are hashed relative to it, and the build folder is left out of the hash,
# so that a fresh clone in another folder hits what an earlier one compiled.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${args[@]}" >/dev/null
cmake --build "$dir" "${targets[@]}"
