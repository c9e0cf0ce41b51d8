#!/usr/bin/env bash
# Starts the game with the demo data folder as its working folder.
set -euo pipefail
cd "$(dirname "$0")/../build/data"
exec ../kelvora "$@"
