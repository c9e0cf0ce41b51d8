#!/usr/bin/env bash
# Builds the benchmarks in a separate optimised tree and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build-bench/build.ninja ]; then
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_BENCH=ON
fi
cmake --build build-bench -j "$(nproc)"
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
for b in build-bench/bench_*; do
  [ -x "$b" ] && "$b" "$@"
done
