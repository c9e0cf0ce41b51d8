#!/bin/sh
# The tests' demo data, shared by their copies through hard links.
#   demo-data-seal.sh seal FOLDER   takes the write bits off its files and
#                                   lists each file's bytes, mode and time
#   demo-data-seal.sh check FOLDER  fails, naming the files, when any of them
#                                   changed since (a test wrote a shared file
#                                   in place: under root the missing write
#                                   bits do not stop it)
set -eu
mode=$1
dir=$2
list="$dir.sealed"
listing() {
  (cd "$dir" && find . -type f -printf '%p %m %s %T@\n' | LC_ALL=C sort && find . -type f -print0 |
    LC_ALL=C sort -z | xargs -0 sha1sum)
}
case "$mode" in
seal)
  find "$dir" -type f -exec chmod a-w {} +
  listing >"$list"
  ;;
check)
  if ! listing | diff "$list" - >"$list.diff"; then
    echo "the shared demo data changed under the tests ($dir):" >&2
    cat "$list.diff" >&2
    exit 1
  fi
  rm -f "$list.diff"
  ;;
*)
  echo "usage: $0 seal|check FOLDER" >&2
  exit 2
  ;;
esac
