#!/usr/bin/env bash
# Fails when a folder of src/ includes a header of a folder later in the
# order of KV_FOLDERS (CMakeLists.txt), or when a header of the system
# layers (SDL, OpenGL, OpenAL, MojoShader, ALSA, Linux, POSIX) is included outside
# src/platform/ (OpenAL and freealut also in src/audio/). src/main.cpp and
# src/wiring.cpp, tests/, tools/, bench/ and fuzz/ may include anything.
# Usage: check-layers.sh [source root]
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"

folders=$(awk '/^set\(KV_FOLDERS/ {on = 1; next} on && /\)/ {sub(/\).*/, ""); print; exit} on {print}' \
  CMakeLists.txt | tr -s ' \n' '\n' | grep -v '^$' || true)
[ -n "$folders" ] || { echo "check-layers: no KV_FOLDERS list in CMakeLists.txt" >&2; exit 2; }

declare -A rank
i=0
for f in $folders; do
  rank[$f]=$i
  i=$((i + 1))
done

system_posix='unistd\.h|sys/|pthread\.h|dlfcn\.h|fcntl\.h|dirent\.h|signal\.h|ucontext\.h|execinfo\.h|poll\.h'
system_posix+='|netinet/|arpa/|netdb\.h|termios\.h|semaphore\.h|sched\.h|spawn\.h|strings\.h|glob\.h|pwd\.h'
system_any="SDL|GL/|GLES|EGL/|mojoshader|alsa/|linux/|$system_posix"
system_audio='AL/|alut\.h'

status=0
while IFS= read -r file; do
  rel=${file#src/}
  folder=${rel%%/*}
  [ "$folder" = "$rel" ] && continue  # src/main.cpp, src/wiring.cpp
  own=${rank[$folder]:-}
  if [ -z "$own" ]; then
    echo "$file: folder '$folder' is not in KV_FOLDERS" >&2
    status=1
    continue
  fi
  while IFS=: read -r line text; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^/"]+)\/.*/\1/' <<<"$text")
    other=${rank[$target]:-}
    if [ -n "$other" ] && [ "$other" -gt "$own" ]; then
      echo "$file:$line: $folder includes a header of the later folder $target" >&2
      status=1
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' "$file" || true)
  [ "$folder" = platform ] && continue
  forbidden=$system_any
  [ "$folder" = audio ] || forbidden="$forbidden|$system_audio"
  while IFS=: read -r line text; do
    echo "$file:$line: system header outside src/platform: $(sed -E 's/^[[:space:]]*//' <<<"$text")" >&2
    status=1
  done < <(grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($forbidden)" "$file" || true)
done < <(find src -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) | sort)

exit $status
