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
if [ -t 0 ] && [ -t 1 ]; then
  build/nimbtool mkboard "$run/board" --from demo/board.json
else
  # No terminal, no sysop at the keyboard: the demo caller is remote, on stdin/stdout.
  sed 's/"BaudRate": 0/"BaudRate": 19200/' demo/board.json |
    build/nimbtool mkboard "$run/board" --from -
fi
cp -r share/. "$run/door/"

# The board's files live on drive C:, the door in its own directory.
export NIMB_DRIVE_C=$run/board
export NIMB_DOORDIR=$run/door
export RA='C:\'
if [ -t 0 ] && [ -t 1 ]; then
  echo "zombrel starts as the board would start it for a local caller on node 1."
  echo "Type a reason for the page and press Enter (an empty reason ends the door); F1-F10"
  echo "switch the sysop's status line."
  sleep 2
else
  # Without a terminal there is no sysop to type: the caller's empty answer comes on a pipe.
  export NIMB_COM1=stdio
fi
status=0
if [ -t 0 ] && [ -t 1 ]; then
  (cd "$run/board" && "$top/build/zombrel") || status=$?
else
  # The caller presses Enter once the screen has come.
  (cd "$run/board" && (sleep 1; printf '\r'; sleep 2) | "$top/build/zombrel" >/dev/null) || status=$?
fi

echo
echo "zombrel ended with exit code $status. What it left behind:"
echo "-- door/ZOMB.LOG";  cat "$run/door/ZOMB.LOG" | tr -d '\r'
echo "-- board/RA.LOG";   tr -d '\r' < "$run/board/RA.LOG" | iconv -f CP437 -t UTF-8
echo "-- board/EXITINFO.BBS (part)"
build/nimbtool dump "$run/board/EXITINFO.BBS" | grep -E '^(UserName|TimeLeftMinutes|TimeOfCreation|WantsChat|PageReason) '
