#!/usr/bin/env bash
# Runs every test program headless.
set -euo pipefail
cd "$(dirname "$0")/../build"
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
ctest --output-on-failure -j "$(nproc)" "$@"
