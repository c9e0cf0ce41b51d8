#!/bin/sh
# Fails when src/ breaks its layering: the folder order of KV_FOLDERS, the
# ranks of peers (world, play), system headers outside src/platform/, and seam slots that
# still start with a stand-in once their subsystem exists (check-layers.py
# says each rule).
# Usage: check-layers.sh [source root]
exec python3 "$(dirname "$0")/check-layers.py" "$@"
