#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (in build/fuzz) and runs
# each over its seeds from the test data.
#
#   scripts/fuzz.sh              the smoke run of the test command: each
#                                target a fixed number of runs, ZR_JOBS
#                                targets at a time; ends non-zero on any
#                                finding
#   scripts/fuzz.sh SECONDS      the long run by hand: every target at once,
#                                nice'd, for SECONDS each, its corpus kept
#                                and grown in build/fuzz/corpus/<target>
#
# Optional: ZR_FUZZ_RUNS (runs per target in the smoke run, default 4000),
# ZR_FUZZ_TARGETS (the targets to run, default all), ZR_JOBS (build jobs,
# and targets run at once in the smoke run),
# CXX (the clang to build with; default clang++, else clang++-14). Findings
# are kept in build/fuzz/findings/. Without clang the run says so and ends 0.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${ZR_JOBS:-4}
seconds=${1:-}
runs=${ZR_FUZZ_RUNS:-4000}
targets=${ZR_FUZZ_TARGETS:-archive files_bbs listing_rewrite area_file drop_files log_lines journal keys telnet}

cxx=${CXX:-}
if [ -z "$cxx" ] || ! "$cxx" --version 2>/dev/null | grep -q clang; then
  cxx=$(command -v clang++ || command -v clang++-14 || true)
fi
if [ -z "$cxx" ]; then
  echo "fuzz: no clang++ on this machine, the fuzz targets are not built (skipped)"
  exit 0
fi

dir=build/fuzz
CXX=$cxx cmake -S . -B "$dir" $(scripts/generator.sh "$dir") -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZR_FUZZ=ON -DZR_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$jobs" --target $(for t in $targets; do printf '%s_fuzz ' "$t"; done) >/dev/null

seeds() {
  local t=testdata
  case "$1" in
    archive) echo "$t/archives" ;;
    files_bbs | listing_rewrite) echo "$t/board/files_bbs" ;;
    area_file) echo "$t/board/files_ra fuzz/seeds/area_file" ;;
    drop_files) echo "$t/board/dorinfo fuzz/seeds/drop_files" ;;
    log_lines) echo "$t/board/logs fuzz/seeds/log_lines" ;;
    journal) echo "fuzz/seeds/journal" ;;
    keys) echo "fuzz/seeds/keys" ;;
    telnet) echo "fuzz/seeds/telnet" ;;
  esac
}

# The longest input a target is given: the listings' seeds are cut, so that
# each run stays short (their readers work line by line).
max_len() {
  case "$1" in
    files_bbs | listing_rewrite) echo 8192 ;;
    *) echo 0 ;;
  esac
}

mkdir -p "$dir/findings"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One target: $1 name, $2 its new-units folder, the rest libFuzzer's options.
run_one() {
  local t=$1 corpus=$2
  shift 2
  local log="$dir/findings/$t.log"
  mkdir -p "$corpus"
  # shellcheck disable=SC2046
  if "$dir/fuzz/${t}_fuzz" -print_final_stats=1 -timeout=10 -artifact_prefix="$root/$dir/findings/$t-" \
      -max_len="$(max_len "$t")" "$@" "$corpus" $(seeds "$t") >"$log" 2>&1; then
    local execs
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    echo "fuzz $t: ok, ${execs:-?} executions"
  else
    echo "fuzz $t: FOUND A FAULT (see $log)"
    tail -40 "$log"
    return 1
  fi
}

failed=0
if [ -z "$seconds" ]; then
  # ZR_JOBS targets at a time (each run is one process); the results are
  # printed in the targets' order.
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  for t in $targets; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    (
      begin=$(date +%s)
      if run_one "$t" "$scratch/$t" -runs="$runs" -seed=1 >"$scratch/$t.out"; then
        echo "in $(( $(date +%s) - begin )) s" >"$scratch/$t.time"
      fi
    ) &
  done
  wait
  for t in $targets; do
    if [ -f "$scratch/$t.time" ]; then
      echo "$(cat "$scratch/$t.out") $(cat "$scratch/$t.time")"
    else
      cat "$scratch/$t.out"
      failed=1
    fi
  done
else
  pids=()
  for t in $targets; do
    nice -n 10 bash -c "$(declare -f run_one seeds max_len); dir=$dir root=$root run_one $t $dir/corpus/$t -max_total_time=$seconds" &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p" || failed=1; done
fi
exit $failed
