#!/usr/bin/env bash
# Starts the game with the demo data folder as its working folder.
set -uo pipefail
cd "$(dirname "$0")/../build/data"
../kelvora "$@"
status=$?
# The game ends a normal run with 1 and an early end (another instance, a
# developer mode) with 0; both are fine here. A fatal report ends with 254.
if [ "$status" -eq 1 ]; then exit 0; fi
exit "$status"
