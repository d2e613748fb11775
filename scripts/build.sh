#!/usr/bin/env bash
# build.sh BUILD_DIR [cmake options...]: configures (once) and builds everything, or only
# the target TW_TARGET names.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=1
jobs=${TW_JOBS:-$(nproc)}
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
else
  cmake "$dir" "$@" >/dev/null
fi
cmake --build "$dir" -j "$jobs" ${TW_TARGET:+--target "$TW_TARGET"}
