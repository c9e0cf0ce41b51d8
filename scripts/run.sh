#!/usr/bin/env bash
# Starts the game with the demo data folder as its working folder.
set -uo pipefail
cd "$(dirname "$0")/../build/data"
../kelvora "$@"
status=$?
# The game ends a normal run with 1 and an early end (another instance, a
# developer mode, --help) with 0; both are fine here. Everything else is
# passed on: 2 an unknown option, 3 no data folder, 4 the window or the
# device did not start, 254 a fatal report.
if [ "$status" -eq 1 ]; then exit 0; fi
exit "$status"
