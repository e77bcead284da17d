#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer) and runs each for a given time.
#   scripts/fuzz.sh [seconds per target] [target ...]     default: 60 s, every target
# FUZZ_JOBS targets run at once (default 1), at the lowest priority. Each target's corpus grows
# in build-fuzz/corpus/<target>; the seeds are read where they lie (the tests' art fixtures and,
# when it is there, the art corpus beside the project). A finding is kept in
# build-fuzz/findings/<target>/ and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
build=${FUZZ_BUILD_DIR:-build-fuzz}
jobs=${FUZZ_JOBS:-1}
corpus_dir=${CORPUS_DIR:-$PWD/../shared/corpus}

CXX=clang++ CC=clang cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMB_BUILD_FUZZ=ON \
  -DNIMB_BUILD_TESTS=OFF -DNIMB_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-6}" >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for program in "$build"/fuzz/*_fuzz; do targets+=("$(basename "$program" _fuzz)"); done
fi

# The seed folders of a target, those that exist.
seeds() {
  local folders=("fuzz/seeds/$1")
  case $1 in
    avatar_ansi | output_device | markup_filter) folders+=(tests/fixtures/art "$corpus_dir/ansi") ;;
  esac
  for folder in "${folders[@]}"; do [ -d "$folder" ] && echo "$folder"; done
  return 0
}

run_one() {
  local target=$1
  local corpus="$build/corpus/$target" findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  local status=0
  # shellcheck disable=SC2046
  nice -n 19 "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=8192 -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$findings/" \
    "$corpus" $(seeds "$target") >"$build/findings/$target.log" 2>&1 || status=$?
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/findings/$target.log" | grep -o '[0-9]*$' || echo "?")
  if [ $status -eq 0 ]; then
    echo "$target: ${seconds}s, $runs runs, no finding"
  else
    echo "$target: FINDING after $runs runs (see $build/findings/$target.log)"
  fi
  return $status
}

failed=0
pids=()
for target in "${targets[@]}"; do
  run_one "$target" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
exit $failed
