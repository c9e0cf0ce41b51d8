#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer and the address and
# undefined-behaviour sanitizers into build-fuzz/, then fuzzes each target
# for the given number of seconds. The corpus grows in build-fuzz/corpus/;
# inputs that fail land in build-fuzz/findings/<target>/.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --fuzz
seconds="${1:-60}"
shift || true
export CCACHE_BASEDIR="$PWD"
# Clang 16: the sources use std::source_location, which libstdc++ gives
# clang only from version 15 on.
cxx=clang++-16
if [ ! -f build-fuzz/build.ninja ] || ! grep -q "CMAKE_CXX_COMPILER:[A-Z]*=.*$cxx\$" build-fuzz/CMakeCache.txt; then
  rm -rf build-fuzz/CMakeCache.txt build-fuzz/CMakeFiles
  cmake -S . -B build-fuzz -G Ninja -DKV_FUZZ=ON -DKV_BUILD_BENCH=OFF -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER="$cxx"
fi
cmake --build build-fuzz -j "${KV_JOBS:-$(nproc)}" --target kv_fuzz fuzz_replay
bin=build-fuzz/fuzz

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then mapfile -t targets < <("$bin/fuzz_replay" --list); fi

export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
# A fatal report ends the game, so blocks still held then are not leaks.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:symbolize=1"
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-16/bin/llvm-symbolizer
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
corpus_root="$(realpath -m "${KV_CORPUS_DIR:-$PWD/../shared/corpus}")"
failed=()
for t in "${targets[@]}"; do
  # Absolute paths: the targets run in a private working folder.
  out="$PWD/build-fuzz"
  corpus="$out/corpus/$t" seeds="$out/seeds/$t" findings="$out/findings/$t"
  mkdir -p "$corpus" "$findings"
  rm -rf "$seeds"
  "$bin/fuzz_replay" --write-seeds "$t" "$seeds"
  inputs=("$corpus" "$seeds")
  [ -d "fuzz/regressions/$t" ] && inputs+=("$PWD/fuzz/regressions/$t")
  shared=$(KV_FUZZ_TARGET="$t" "$bin/fuzz_replay" --corpus-folder "$t" 2>/dev/null || true)
  [ -n "$shared" ] && [ -d "$corpus_root/$shared" ] && inputs+=("$corpus_root/$shared")
  echo "fuzz: $t for ${seconds}s"
  if ! KV_FUZZ_TARGET="$t" "$bin/kv_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
    -malloc_limit_mb=1100 -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/" "${inputs[@]}" \
    >"$out/findings/$t.log" 2>&1; then
    failed+=("$t")
    echo "fuzz: $t failed; see build-fuzz/findings/$t.log and $findings/"
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in: ${failed[*]}"
  exit 1
fi
echo "fuzz: no findings"
