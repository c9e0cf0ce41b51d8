#!/usr/bin/env bash
# The test programs under AddressSanitizer and UndefinedBehaviorSanitizer
# (tree build-asan/), then those of them that start a thread of ours under
# ThreadSanitizer (tree build-tsan/): five runs each (KV_TSAN_RUNS), two for
# a program whose threads come only from a test helper (KV_TSAN_HELPER_RUNS).
# Every program of both halves runs; the failed ones are listed at the end,
# and any of them fails the run. Not part of `make test` (docs/build.md).
#
#   sanitize.sh                   every test program (the whole run)
#   sanitize.sh view world_unit   the named ones only (make sanitize FOLDERS=...)
#
# A name is a test program's ctest name (view, world_unit, fuzz_bmp,
# kvdata_build_and_check; test_view is taken too), a rank (world, play: each
# of its peers' programs) or "fuzz" (every fuzz target's replay). A chosen
# run builds only what those programs need, through the compiler cache.
# Both trees make debug-heap blocks plain allocations (KV_PLAIN_HEAP), so a
# small overrun lands outside the block rather than in its guard words.
# The suppression files in scripts/sanitize/ hold only frames of the GL
# driver and the audio libraries (OpenAL, the OpenMP runtime). KV_JOBS
# limits the parallel build jobs (default: every processor), KV_TEST_JOBS
# the test programs run at once (default: KV_JOBS; each one under the
# sanitizers can take a few GB). KV_SANITIZE_HALF=address or thread runs
# that half alone.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
export CCACHE_BASEDIR="$root"
jobs="${KV_JOBS:-$(nproc)}"
test_jobs="${KV_TEST_JOBS:-$jobs}"
half="${KV_SANITIZE_HALF:-both}"
case "$half" in both | address | thread) ;; *)
  echo "sanitize: KV_SANITIZE_HALF is address, thread or unset, not \"$half\"" >&2
  exit 2
  ;;
esac
supp="$root/scripts/sanitize"
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null

tree() {  # folder, sanitizers (an existing tree takes the options again)
  cmake -S . -B "$1" -G Ninja -DKV_SANITIZE="$2" -DKV_PLAIN_HEAP=ON -DKV_BUILD_BENCH=OFF >/dev/null
}

# The ctest names of a configured tree, one a line.
tests_of() { ctest --test-dir "$1" -N | sed -n 's/^ *Test *#[0-9]*: //p'; }

# The build target that makes a test's program.
target_of() {
  case "$1" in
    fuzz_*) echo fuzz_replay ;;
    *_[0-9]*of[0-9]*) target_of "${1%_*of*}" ;;
    # Entries that run a filter of another program.
    e2e_*) echo test_e2e ;;
    play_minigame_contest_*) echo test_play_minigame ;;
    play_save_new_process) echo test_play_save ;;
    kvdata_build_and_check | demo_data | demo_data_unchanged) echo kvdata ;;
    *) echo "test_$1" ;;
  esac
}

# The chosen names as ctest names, from the tree's list.
chosen=()
choose() {  # tree, names...
  local all name found
  all="$(tests_of "$1")"
  shift
  for name in "$@"; do
    name="${name#test_}"
    if grep -qx -- "$name" <<<"$all"; then
      chosen+=("$name")
      continue
    fi
    # A rank, or "fuzz": every program under that prefix.
    found="$(grep -E "^${name}_" <<<"$all" | grep -vx demo_data || true)"
    if [ -z "$found" ]; then
      echo "sanitize: no test program \"$name\"; the programs are:" >&2
      tr '\n' ' ' <<<"$all" >&2
      echo >&2
      exit 2
    fi
    while read -r t; do chosen+=("$t"); done <<<"$found"
  done
}

# A program's name matches its shards too (play_panels_1of4), and
# play_minigame its contest demo's entries.
pattern_of() { echo "^($(IFS='|'; echo "$*"))(_[0-9]+of[0-9]+|_contest_(win|lose))?\$"; }

# The targets of the tests, once each; kvdata builds the demo data that
# several programs need (ctest adds that fixture by itself).
targets_of() {
  printf '%s\n' kvdata
  for t in "$@"; do target_of "$t"; done
}

build() {  # tree, tests...
  local tree_dir="$1"
  shift
  local targets=()
  while read -r t; do targets+=("$t"); done < <(targets_of "$@" | sort -u)
  cmake --build "$tree_dir" -j "$jobs" --target "${targets[@]}"
}

# The asan tree's test list names the programs for both halves.
tree build-asan address,undefined
if [ "$#" -gt 0 ]; then
  choose build-asan "$@"
  asan_select=(-R "$(pattern_of "${chosen[@]}")")
  if [ "$half" != thread ]; then
    echo "== AddressSanitizer and UndefinedBehaviorSanitizer: ${chosen[*]}"
    build build-asan "${chosen[@]}"
  fi
else
  asan_select=()
  if [ "$half" != thread ]; then
    echo "== AddressSanitizer and UndefinedBehaviorSanitizer: every test program"
    cmake --build build-asan -j "$jobs"
  fi
fi
failed=()
# Runs ctest with the given options; a failing program joins the list with
# its half's name.
run_ctest() {  # half, tree, ctest options...
  local half="$1" tree_dir="$2" log
  shift 2
  log="$tree_dir/Testing/Temporary/LastTestsFailed.log"
  rm -f "$log"
  if ! ctest --test-dir "$tree_dir" --output-on-failure "$@"; then
    if [ -s "$log" ]; then
      while IFS=: read -r _ name; do failed+=("$half: $name"); done <"$log"
    else
      failed+=("$half: ctest $*")
    fi
  fi
}
report() {
  if [ "${#failed[@]}" -gt 0 ]; then
    echo "sanitize: ${#failed[@]} failed:"
    printf '  %s\n' "${failed[@]}"
    exit 1
  fi
  echo "sanitize: no reports"
  exit 0
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
if [ "$half" != thread ]; then
  run_ctest address build-asan -j "$test_jobs" "${asan_select[@]+"${asan_select[@]}"}"
fi
[ "$half" = address ] && report

# Test programs that start a thread of ours: their folder's code or tests
# start one directly, or start the background file reader (its manager's
# init, also through the engine or the game system's start) or the music
# player with its pump, or they use a helper of tests/support/ that does
# (the demo day starts the game system). A rank's peers are folders of
# their own (tests/world/unit/ is world_unit, with the code of
# src/world/unit/).
starts_thread='plat::Thread|\bprogram_main\(|std::j?thread\b|async_file_man\.init\(|start_engine\(|\bsys\.init\(|direct_music\.init\(|set_pump_thread\(true\)|start_music\('
# Helpers are test headers (named as included, from tests/) that start one
# themselves or through their .cpp, or that include such a helper; a
# stand-in that overrides a starter starts nothing.
helpers=()
starts_own() {  # header
  local f
  for f in "$1" "${1%.h}.cpp"; do
    [ -f "$f" ] && grep -E "$starts_thread" "$f" | grep -qv override && return 0
  done
  return 1
}
includes_helper() {  # header
  local f
  [ "${#helpers[@]}" -gt 0 ] || return 1
  for f in "$1" "${1%.h}.cpp"; do
    [ -f "$f" ] && grep -qE "#include \"($(IFS='|'; echo "${helpers[*]}"))\"" "$f" && return 0
  done
  return 1
}
headers=()
while read -r f; do headers+=("$f"); done < <(find tests -name '*.h' | sort)
for f in "${headers[@]}"; do
  if starts_own "$f"; then helpers+=("${f#tests/}"); fi
done
while :; do
  more=()
  for f in "${headers[@]}"; do
    [[ " ${helpers[*]-} " == *" ${f#tests/} "* ]] && continue
    if includes_helper "$f"; then more+=("${f#tests/}"); fi
  done
  [ "${#more[@]}" -eq 0 ] && break
  helpers+=("${more[@]}")
done
uses_helper='^$'
[ "${#helpers[@]}" -gt 0 ] && uses_helper="#include \"($(IFS='|'; echo "${helpers[*]}"))\""
ranks=" $(sed -n 's/^set(KV_PEER_FOLDERS \(.*\))$/\1/p' CMakeLists.txt) "
threaded=()
declare -A only=()  # a program threaded through a helper alone: its suites that use it
consider() {  # ctest name, test folder, code folder
  local code=("$2") suites
  [ -d "$3" ] && code+=("$3")
  if grep -rqE "$starts_thread" "${code[@]}"; then
    threaded+=("$1")
  elif grep -rqE "$uses_helper" "$2"; then
    # Only its tests that use the helper start threads of ours; the others
    # would only add the GL driver's under the sanitizer's slowness.
    suites="$(grep -rlE "$uses_helper" "$2" | xargs sed -nE 's/^TEST(_F|_P)?\(([A-Za-z0-9_]+),.*/\2.*/p' | sort -u | paste -sd:)"
    threaded+=("$1")
    only[$1]="$suites"
  fi
}
for dir in tests/*/; do
  folder="$(basename "$dir")"
  case "$folder" in support | fixtures) continue ;; esac
  if [[ "$ranks" == *" $folder "* ]]; then
    for peer_dir in "$dir"*/; do
      [ -d "$peer_dir" ] || continue
      peer="$(basename "$peer_dir")"
      consider "${folder}_$peer" "$peer_dir" "src/$folder/$peer"
    done
  else
    consider "$folder" "$dir" "src/$folder"
  fi
done
if [ "$#" -gt 0 ]; then
  picked=()
  for t in "${threaded[@]}"; do
    for c in "${chosen[@]}"; do [[ "$c" =~ $(pattern_of "$t") ]] && picked+=("$t") && break; done
  done
  threaded=("${picked[@]+"${picked[@]}"}")
  for t in "${!only[@]}"; do [[ " ${threaded[*]-} " == *" $t "* ]] || unset "only[$t]"; done
fi
if [ "${#threaded[@]}" -eq 0 ]; then
  echo "sanitize: none of these programs starts a thread of ours"
  report
fi

# A program threaded only through a helper runs the game's own threads (the
# file reader, the music pump) under the helper's game: their code's own
# programs (core, audio) run five times, and the sanitizer reports an
# unordered pair of accesses whenever both happen, not only when they
# meet, so more runs of these long suites mostly repeat the same orders.
helper_runs="${KV_TSAN_HELPER_RUNS:-2}"
runs="${KV_TSAN_RUNS:-5}"
echo "== ThreadSanitizer, $runs runs each: ${threaded[*]} (${!only[*]}: the suites that start threads, $helper_runs runs)"
tree build-tsan thread
build build-tsan "${threaded[@]}"
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp:print_suppressions=0"
whole=()
for t in "${threaded[@]}"; do [ -z "${only[$t]+x}" ] && whole+=("$t"); done
if [ "${#whole[@]}" -gt 0 ]; then
  run_ctest thread build-tsan -j "$test_jobs" -R "$(pattern_of "${whole[@]}")" --repeat "until-fail:$runs"
fi
for t in "${!only[@]}"; do
  echo "== ThreadSanitizer, $t ($helper_runs runs): ${only[$t]}"
  GTEST_FILTER="${only[$t]}" run_ctest thread build-tsan -j "$test_jobs" -R "$(pattern_of "$t")" \
    --repeat "until-fail:$helper_runs"
done
report
