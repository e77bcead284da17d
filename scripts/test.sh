#!/usr/bin/env bash
# Checks the formatting, builds zombrel and runs every test: with GCC as built for use (Release),
# under AddressSanitizer and UndefinedBehaviorSanitizer (GCC, Debug), and with clang. Installs
# the Debian packages the build and the tests need when they are missing (scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh test

jobs=$(nproc)

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

echo "== formatting"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

echo "== build and tests"
run_suite build -DCMAKE_BUILD_TYPE=Release

echo "== build and tests under the sanitizers"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DNIMB_SANITIZE=ON -DNIMB_BUILD_BENCH=OFF

echo "== build and tests with clang"
CXX=clang++ run_suite build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMB_BUILD_BENCH=OFF

# Every fuzz target for a short bounded time (14 targets x 15 s, under five minutes together),
# where clang and its libFuzzer are there.
if command -v clang++ >/dev/null && echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
  clang++ -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null; then
  echo "== fuzz targets, 15 s each"
  FUZZ_JOBS=1 scripts/fuzz.sh 15
fi
