#!/usr/bin/env bash
# The random-input soak (tests/e2e/soak_test.cpp) under AddressSanitizer and
# UndefinedBehaviorSanitizer, in `make sanitize`'s tree build-asan/: the game
# from its title for an hour of seeded random pointer moves, clicks, drags,
# wheel and keys. A fatal report, a fault, a sanitizer report, a frame over
# 2 s or no frame for 10 s fails it with the seed and the last 200 inputs.
#
#   soak.sh [seconds [seed]]        (make soak SOAK_SECONDS=... SOAK_SEED=...)
#   soak.sh --replay seed frames    plays a failed run's frames again
#
# Without a seed one is taken from the clock and printed. KV_JOBS limits the
# build's parallel jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
export CCACHE_BASEDIR="$root"
jobs="${KV_JOBS:-$(nproc)}"

unset KV_SOAK_SECONDS KV_SOAK_FRAMES KV_SOAK_SEED
if [ "${1:-}" = "--replay" ]; then
  [ "$#" -eq 3 ] || { echo "usage: soak.sh --replay seed frames" >&2; exit 2; }
  export KV_SOAK_SEED="$2" KV_SOAK_FRAMES="$3"
else
  export KV_SOAK_SECONDS="${1:-3600}"
  [ -n "${2:-}" ] && export KV_SOAK_SEED="$2"
fi

cmake -S . -B build-asan -G Ninja -DKV_SANITIZE=address,undefined -DKV_PLAIN_HEAP=ON -DKV_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs" --target kvdata test_e2e
# The demo data the soak copies, as ctest's fixture builds it.
rm -rf build-asan/demo-data
build-asan/kvdata build content build-asan/demo-data >/dev/null

export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null KV_SOURCE_DIR="$root"
# The software GL driver compiles each new program variant at its first draw,
# seconds of processor time under the sanitizers: its disk cache is kept here
# across runs, not in the private HOME each run throws away.
export MESA_SHADER_CACHE_DIR="$root/build-asan/mesa-shader-cache"
export KV_DEMO_DATA="$root/build-asan/demo-data"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
exec build-asan/test_e2e --gtest_filter='Soak.*'
