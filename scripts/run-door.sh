#!/usr/bin/env bash
# Builds the door (release, in build/run) and runs it in local mode on a copy
# of the sample board in sample/, so the listing can be seen at once.
#
#   scripts/run-door.sh                 list the utilities area
#   scripts/run-door.sh /N              new files of all areas
#   scripts/run-door.sh /S              search all areas
#
# The board is copied to a temporary directory that becomes drive C:
# (ZR_DRIVE_C); the files get the dates of sample/file-dates.txt, and the
# sample's record (sample/ZRL.CFG) is installed into a copy of zrl with the
# patch unit, which also notes the area file's stamp in ZRM.ARE.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/run"

"$root/scripts/need-packages.sh" build
log="$build/run-door.log"
mkdir -p "$build"
if [ -f "$build/CMakeCache.txt" ]; then
  echo "run-door.sh: building zrl in $build (log in $log) ..."
else
  echo "run-door.sh: configuring and building zrl in $build, about half a minute the first time (log in $log) ..."
fi
if ! { [ -f "$build/CMakeCache.txt" ] ||
       cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZR_BUILD_TESTS=OFF; } >"$log" 2>&1 ||
   ! cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target zrl zrl-sample >>"$log" 2>&1; then
  cat "$log" >&2
  echo "run-door.sh: the build failed (log above, also in $log)" >&2
  exit 1
fi

board=$(mktemp -d "${TMPDIR:-/tmp}/zr-sample.XXXXXX")
trap 'rm -rf "$board"' EXIT
echo "run-door.sh: copying the sample board to $board (drive C:) and installing zrl there ..."
cp -R "$root/sample/." "$board/"
while read -r path day time; do
  case "$path" in ''|'#'*) continue ;; esac
  touch -d "$day $time" "$board/$path"
done < "$root/sample/file-dates.txt"

export ZR_DRIVE_C="$board"
cp "$build/finder/zrl" "$board/zrl"
"$build/finder/zrl-sample" install 'C:\ZRL' "$board/ZRL.CFG"

[ $# -gt 0 ] || set -- '/AC:\FILES\UTILS\'
if [ ! -t 0 ] || [ ! -t 1 ]; then
  echo "run-door.sh: the door wants a terminal for its local keyboard and screen;" \
       "without one it waits 300 s at its first question" >&2
fi
cd "$board"
status=0
"$board/zrl" "$@" || status=$?
echo
echo "zrl ended with exit code $status"
exit "$status"
