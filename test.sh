#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
# the normal build, then the GUI-free libraries again under ASan and UBSan.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/ensure-packages.sh"
jobs=$(nproc)

"$root/scripts/build.sh" "$root/build" -DTW_BUILD_TESTS=ON
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

"$root/scripts/build.sh" "$root/build-asan" -DTW_SANITIZE=ON -DTW_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"
