#!/usr/bin/env bash
# Checks the layout of the sources and the folder order, then runs every
# test program headless.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/check-format.sh
./scripts/check-layers.sh
cd build
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
ctest --output-on-failure -j "$(nproc)" "$@"
