#!/usr/bin/env bash
# Configures (once) and builds into build/: everything, or the targets named
# (build.sh kelvora kvdata builds the game and the data tool alone).
set -euo pipefail
cd "$(dirname "$0")/.."
# Relative paths in the compiler cache let separate checkouts share it.
export CCACHE_BASEDIR="$PWD"
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j "${KV_JOBS:-$(nproc)}" "${targets[@]}"
