#!/usr/bin/env bash
# Runs the pager on the bundled demo board: a local caller on node 1 of a RemoteAccess board made
# by nimbtool, with the door's own files from share/. Leaves everything in demo/run/ to look at.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

if [ ! -x build/zombrel ] || [ ! -x build/nimbtool ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j "$(nproc)" --target zombrel nimbtool
fi

run=$top/demo/run
rm -rf "$run"
mkdir -p "$run/board" "$run/door"
build/nimbtool mkboard "$run/board" --from demo/board.json
cp -r share/. "$run/door/"

# The board's files live on drive C:, the door in its own directory.
export NIMB_DRIVE_C=$run/board
export NIMB_DOORDIR=$run/door
export RA='C:\'
status=0
(cd "$run/board" && "$top/build/zombrel") || status=$?

echo
echo "zombrel ended with exit code $status. What it left behind:"
echo "-- door/ZOMB.LOG";  cat "$run/door/ZOMB.LOG" | tr -d '\r'
echo "-- board/RA.LOG";   tr -d '\r' < "$run/board/RA.LOG" | iconv -f CP437 -t UTF-8
echo "-- board/EXITINFO.BBS (part)"
build/nimbtool dump "$run/board/EXITINFO.BBS" | grep -E '^(UserName|TimeLeftMinutes|TimeOfCreation|WantsChat|PageReason) '
