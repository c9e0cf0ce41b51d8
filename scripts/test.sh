#!/usr/bin/env bash
# Checks the layout of the sources and the folder order, then runs every
# test program headless, its tests twice in one process, each time in a
# random order: a test must start from fresh state, not from what it or
# another left (a failure prints the seed: --gtest_random_seed=N repeats
# that order). The second round costs about 90 s on two cores
# (docs/build.md).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/check-format.sh
./scripts/check-layers.sh
./scripts/check-local-names.py
cd build
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null GTEST_SHUFFLE=1 GTEST_REPEAT=2
ctest --output-on-failure -j "${KV_JOBS:-$(nproc)}" "$@"
