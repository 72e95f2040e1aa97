#!/usr/bin/env bash
# Configures, builds and runs the whole test suite twice: a normal build,
# then a build under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
export TZ=UTC

for kind in release asan; do
  dir=build/test-$kind
  if [ "$kind" = release ]; then
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZR_SANITIZE=OFF >/dev/null
  else
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DZR_SANITIZE=ON >/dev/null
  fi
  cmake --build "$dir" -j "$jobs"
  echo "== tests ($kind) =="
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300
done
