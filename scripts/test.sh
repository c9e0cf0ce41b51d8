#!/usr/bin/env bash
# Checks the layout of the sources and the folder order, then runs every
# test program headless, its tests in a random order (a failure prints the
# seed: --gtest_random_seed=N repeats that order).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/check-format.sh
./scripts/check-layers.sh
./scripts/check-local-names.py
cd build
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null GTEST_SHUFFLE=1
ctest --output-on-failure -j "${KV_JOBS:-$(nproc)}" "$@"
