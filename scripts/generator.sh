#!/usr/bin/env bash
# Prints the CMake generator options for a new build folder $1: Ninja where
# it is installed (it keeps both cores busier than make and starts less),
# else nothing (make). A folder made before keeps the generator it has.
set -euo pipefail
if [ ! -f "$1/CMakeCache.txt" ] && command -v ninja >/dev/null; then
  echo "-G Ninja"
fi
