#!/usr/bin/env bash
# Builds the demo data set from content/ into build/data, unless it was
# built and checked from the same content by the same kvdata since.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build/data
stamp=build/data/.kvdata-built
if [ -x build/kvdata ]; then
  if [ -f "$stamp" ] && [ ! build/kvdata -nt "$stamp" ] && [ -z "$(find content -newer "$stamp" -print -quit)" ] &&
    [ "$(find content | wc -l)" = "$(cat "$stamp")" ]; then
    echo "make data: build/data is up to date"
    exit 0
  fi
  rm -f "$stamp"
  build/kvdata build content build/data
  build/kvdata check content build/data
  # The entry count notices a file removed from content/ too.
  find content | wc -l >"$stamp"
fi
