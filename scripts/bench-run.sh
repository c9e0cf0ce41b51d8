#!/usr/bin/env bash
# Runs one benchmark in a working folder of its own, made from the data
# folder and removed afterwards: whatever it writes (road caches, saved
# games, settings) stays there, so no benchmark sees another's files. The
# large read-only folders are linked file by file, everything else copied.
# Usage: bench-run.sh DATA_FOLDER PROGRAM [ARG ...]
set -euo pipefail
data="$1"
shift
if [ ! -d "$data" ]; then
  echo "bench-run: no data folder $data" >&2
  exit 1
fi
data="$(cd "$data" && pwd)"
program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
shift
work="$(mktemp -d "${TMPDIR:-/tmp}/kv-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
for entry in "$data"/*; do
  case "$(basename "$entry")" in
    TEXTURE | MODEL | ANIM) cp -rs "$entry" "$work/" ;;
    *) cp -r "$entry" "$work/" ;;
  esac
done
cd "$work"
"$program" "$@"
