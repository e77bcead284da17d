#!/usr/bin/env bash
# The sysop guide's command blocks, run exactly as written, one after the other, in a scratch
# directory, against the programs installed from this build into a scratch prefix.
#
#   tests/docs/sysop_guide_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zombrel-guide-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
mkdir "$scratch/work"
# Every ```sh block of the guide, in order.
awk '/^```sh$/ { inside = 1; next } /^```$/ { inside = 0; next } inside' \
  "$source/docs/SYSOP.md" >"$scratch/guide.sh"
[ -s "$scratch/guide.sh" ] || { echo "FAIL: the guide has no command blocks" >&2; exit 1; }
(cd "$scratch/work" && PREFIX="$scratch/prefix" bash -euo pipefail "$scratch/guide.sh") ||
  { echo "FAIL: a command block of docs/SYSOP.md failed" >&2; exit 1; }
echo "the guide's $(grep -c . "$scratch/guide.sh") command lines ran"
