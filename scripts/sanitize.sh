#!/usr/bin/env bash
# Every test program under AddressSanitizer and UndefinedBehaviorSanitizer
# (tree build-asan/), then the programs of the folders that start threads
# under ThreadSanitizer (tree build-tsan/), five runs each. The first report
# of any of them fails the run. Not part of `make test`: it takes minutes.
# The suppression files in scripts/sanitize/ hold only frames of the GL
# driver. KV_JOBS limits the parallel jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
export CCACHE_BASEDIR="$root"
jobs="${KV_JOBS:-$(nproc)}"
supp="$root/scripts/sanitize"

tree() {  # folder, sanitizers
  if [ ! -f "$1/build.ninja" ]; then
    cmake -S . -B "$1" -G Ninja -DKV_SANITIZE="$2" -DKV_BUILD_BENCH=OFF >/dev/null
  fi
}

echo "== AddressSanitizer and UndefinedBehaviorSanitizer: every test program"
tree build-asan address,undefined
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

# Folders whose own code starts threads.
threaded=()
for dir in tests/*/; do
  folder="$(basename "$dir")"
  if [ -d "src/$folder" ] && grep -rqE 'plat::Thread|std::j?thread\b' "src/$folder"; then
    threaded+=("$folder")
  fi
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
