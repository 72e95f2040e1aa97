#!/usr/bin/env bash
# The whole test suite in one command: configure, build and run every test,
# first in an optimised build, then in a debug build under AddressSanitizer
# and UndefinedBehaviorSanitizer, then a short fuzzing run of every reader of
# foreign bytes over its seeds (scripts/fuzz.sh; built with clang in
# build/fuzz, passed over where there is no clang). Stops at the first
# failing pass.
#
# Optional settings: ZR_JOBS (parallel jobs, default all cores), ZR_TESTDATA
# (the real archives and board files), ZR_PASSES ("release asan fuzz" by
# default).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ZR_JOBS:-$(nproc 2>/dev/null || echo 2)}
passes=${ZR_PASSES:-release asan fuzz}
export TZ=UTC
scripts/need-packages.sh test

extra=()
if [ -n "${ZR_TESTDATA:-}" ]; then
  extra+=("-DZR_TESTDATA_DIR=$ZR_TESTDATA")
fi

start=$(date +%s)
step_start=$start
# Ends a step: its time, for whoever looks where the time goes.
took() {
  local now
  now=$(date +%s)
  echo "== $1: $(( now - step_start )) s =="
  step_start=$now
}
for kind in $passes; do
  if [ "$kind" = fuzz ]; then
    echo "== fuzz (smoke run) =="
    ZR_JOBS=$jobs scripts/fuzz.sh
    took "fuzz build and smoke run"
    continue
  fi
  dir=build/test-$kind
  case "$kind" in
    release) flags=(-DCMAKE_BUILD_TYPE=Release -DZR_SANITIZE=OFF) ;;
    asan) flags=(-DCMAKE_BUILD_TYPE=Debug -DZR_SANITIZE=ON) ;;
    *) echo "unknown pass '$kind' (release, asan or fuzz)" >&2; exit 2 ;;
  esac
  echo "== configure ($kind) =="
  cmake -S . -B "$dir" $(scripts/generator.sh "$dir") "${flags[@]}" "${extra[@]}" >/dev/null
  echo "== build ($kind) =="
  cmake --build "$dir" -j "$jobs"
  took "configure and build ($kind)"
  echo "== tests ($kind) =="
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 120
  took "tests ($kind)"
done
echo "== all passes ok ($passes) in $(( $(date +%s) - start )) s =="
