#!/usr/bin/env bash
# Builds the benchmarks and the demo data in a separate optimised tree and
# runs each benchmark in a copy of the data folder of its own
# (scripts/bench-run.sh), as the game runs in its data folder. Arguments go
# to every benchmark (e.g. --benchmark_filter=...).
# KV_JOBS limits the parallel build jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
export CCACHE_BASEDIR="$root"
if [ ! -f build-bench/build.ninja ]; then
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_BENCH=ON
fi
benches=()
for src in bench/*.cpp; do
  benches+=("bench_$(basename "$src" .cpp)")
done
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
  scripts/bench-run.sh build-bench/data "build-bench/$b" "$@" || {
    echo "bench: $b failed" >&2
    failed+=("$b")
    status=1
  }
done
[ ${#failed[@]} -eq 0 ] || echo "bench: ${#failed[@]} of ${#benches[@]} failed: ${failed[*]}" >&2
exit "$status"
