#!/usr/bin/env bash
# Builds the benchmarks and the demo data in a separate optimised tree and
# runs each benchmark in a copy of the data folder of its own
# (scripts/bench-run.sh), as the game runs in its data folder. Arguments go
# to every benchmark (e.g. --benchmark_filter=...).
# KV_JOBS limits the parallel build jobs (default: every processor);
# KV_BENCHES names the programs to build and run (default: every one), e.g.
# KV_BENCHES="game_clock gfx_quads".
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
export CCACHE_BASEDIR="$root"
if [ ! -f build-bench/build.ninja ]; then
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_BENCH=ON
fi
benches=()
if [ -n "${KV_BENCHES:-}" ]; then
  for name in $KV_BENCHES; do
    if [ ! -f "bench/$name.cpp" ]; then
      echo "bench: no program bench/$name.cpp" >&2
      exit 1
    fi
    benches+=("bench_$name")
  done
else
  for src in bench/*.cpp; do
    benches+=("bench_$(basename "$src" .cpp)")
  done
fi
# Keep going past a benchmark that fails to build: every failure is reported
# (the programs are linked afresh, so an old one cannot stand in).
status=0
for b in "${benches[@]}"; do rm -f "build-bench/$b"; done
cmake --build build-bench -j "${KV_JOBS:-$(nproc)}" --target kvdata "${benches[@]}" -- -k 0 || status=1
rm -rf build-bench/data
build-bench/kvdata build content build-bench/data

export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
# A home and runtime folder of their own, as the tests have: a benchmark
# never holds a running game's single-instance notice or touches its
# settings, and a game started meanwhile starts.
bench_home="$(mktemp -d)"
trap 'rm -rf "$bench_home"' EXIT
export HOME="$bench_home" XDG_RUNTIME_DIR="$bench_home"
unset XDG_DOCUMENTS_DIR XDG_CONFIG_HOME
# Each program's output is kept for the list of aims at the end.
logs="$bench_home/logs"
mkdir -p "$logs"
failed=()
for b in "${benches[@]}"; do
  echo
  echo "== $b"
  if [ ! -x "build-bench/$b" ]; then
    echo "bench: $b did not build" >&2
    failed+=("$b")
    status=1
    continue
  fi
  run_status=0
  scripts/bench-run.sh build-bench/data "build-bench/$b" "$@" 2>&1 | tee "$logs/$b.txt" || run_status=1
  # A short set-up fails the run even where the program's own exit missed it:
  # its figures measure something smaller than they say. A missed aim does
  # not (the machine is shared); it is listed below.
  if [ "$run_status" -ne 0 ] || grep -q "SET-UP SHORT" "$logs/$b.txt"; then
    echo "bench: $b failed" >&2
    failed+=("$b")
    status=1
  fi
done

# Every line that states an aim or a short set-up, program by program, with
# its verdict (scripts/bench-aims.py).
echo
echo "== Aims"
python3 scripts/bench-aims.py "$logs" "${benches[@]}" || status=1
[ ${#failed[@]} -eq 0 ] || echo "bench: ${#failed[@]} of ${#benches[@]} failed: ${failed[*]}" >&2
exit "$status"
