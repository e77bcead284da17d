#!/usr/bin/env bash
# Builds the Debian package: a Release build of the programs alone (no tests, no benchmarks) in a
# build folder of its own, on every processor, then `cpack -G DEB`. Prints the package's path.
#
#   scripts/package.sh [BUILD_DIR]     BUILD_DIR defaults to build-package; JOBS=N builds with N
#                                      jobs in place of one per processor
#
# Install it with `sudo apt install ./zombrel_*.deb`. Installs the Debian packages the build
# needs when they are missing (scripts/setup.sh package).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}

scripts/setup.sh package

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DNIMB_BUILD_TESTS=OFF -DNIMB_BUILD_BENCH=OFF \
  >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
rm -f "$build"/zombrel_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$PWD/$build"/zombrel_*.deb
