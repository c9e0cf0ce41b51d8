#!/usr/bin/env bash
# Every test program under AddressSanitizer and UndefinedBehaviorSanitizer
# (tree build-asan/), then every test program that starts a thread of ours
# under ThreadSanitizer (tree build-tsan/), five runs each. The first report
# of any of them fails the run. Not part of `make test`: it takes minutes.
# Both trees make debug-heap blocks plain allocations (KV_PLAIN_HEAP), so a
# small overrun lands outside the block rather than in its guard words.
# The suppression files in scripts/sanitize/ hold only frames of the GL
# driver and the audio libraries (OpenAL, the OpenMP runtime). KV_JOBS
# limits the parallel jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
export CCACHE_BASEDIR="$root"
jobs="${KV_JOBS:-$(nproc)}"
supp="$root/scripts/sanitize"

tree() {  # folder, sanitizers (an existing tree takes the options again)
  cmake -S . -B "$1" -G Ninja -DKV_SANITIZE="$2" -DKV_PLAIN_HEAP=ON -DKV_BUILD_BENCH=OFF >/dev/null
}

echo "== AddressSanitizer and UndefinedBehaviorSanitizer: every test program"
tree build-asan address,undefined
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

# Test programs that start a thread of ours: their folder's code or tests
# start one directly, or start the background file reader (its manager's
# init, also through the engine start) or the music player with its pump.
starts_thread='plat::Thread|std::j?thread\b|async_file_man\.init\(|start_engine\(|direct_music\.init\(|set_pump_thread\(true\)'
threaded=()
for dir in tests/*/; do
  folder="$(basename "$dir")"
  case "$folder" in support | fixtures) continue ;; esac
  code=("$dir")
  [ -d "src/$folder" ] && code+=("src/$folder")
  if grep -rqE "$starts_thread" "${code[@]}"; then threaded+=("$folder"); fi
done

echo "== ThreadSanitizer, five runs each: ${threaded[*]}"
tree build-tsan thread
targets=()
for folder in "${threaded[@]}"; do targets+=("test_$folder"); done
cmake --build build-tsan -j "$jobs" --target "${targets[@]}"
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp:print_suppressions=0"
pattern="^($(IFS='|'; echo "${threaded[*]}"))\$"
ctest --test-dir build-tsan --output-on-failure -j "$jobs" -R "$pattern" --repeat until-fail:5
echo "sanitize: no reports"
