#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: every test in the release build
# (warnings are errors), the Debian package made from it and checked, the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the tests with streaming threads under
# ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
# Each phase says how long it took, so that a slow run shows where its time went.
phase() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  echo "test.sh: $name took $((SECONDS - start)) s"
}
phase "installing" ./scripts/install-deps.sh
jobs=$(nproc)
# The three trees are built whole from a fresh clone: each library and test binary is compiled as a
# few unity sources, which parse the Qt and GStreamer headers once per batch instead of once per
# file (half the build time). The release tree compiles the program's own files one by one, as
# scripts/run.sh builds them, so that a file missing an include fails here too.
unity=-DCMAKE_UNITY_BUILD=ON

phase "the release build" ./scripts/build.sh release -DZV_WERROR=ON "$unity" -DZV_UNITY_TESTS_ONLY=ON
phase "the release tests" ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600
# The Debian package from that same build, checked by lintian and run from where it unpacks.
phase "the package" ./scripts/package.sh --check

phase "the AddressSanitizer build" \
  ./scripts/build.sh asan -DZV_WERROR=ON "$unity" -DZV_BUILD_BENCH=OFF -- zv_tests_unit zv_tests_threads
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 phase "the AddressSanitizer tests" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -L "unit|threads" --timeout 600
# The tests with streaming threads again under ThreadSanitizer.
phase "the ThreadSanitizer build" ./scripts/build.sh tsan -DZV_WERROR=ON "$unity" -DZV_BUILD_BENCH=OFF -- zv_tests_threads
phase "the ThreadSanitizer tests" ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threads --timeout 600
echo "test.sh: all tests passed in $SECONDS s"
