#!/usr/bin/env bash
# Builds the demo data set from content/ into build/data/.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build/data
if [ -x build/kvdata ]; then
  build/kvdata build content build/data
  build/kvdata check content build/data
fi
