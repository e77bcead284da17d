#!/usr/bin/env bash
# Checks the formatting, builds zombrel and runs every test: with GCC as built for use (Release),
# under AddressSanitizer and UndefinedBehaviorSanitizer (GCC, Debug), and with clang. Installs
# the Debian packages the build needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake make g++ clang pkg-config clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev nlohmann-json3-dev libtomlplusplus-dev
  libtelnet-dev libvterm-dev libasound2-dev
  tmux sox
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "These packages are needed; install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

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
