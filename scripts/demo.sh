#!/usr/bin/env bash
# Runs the pager on the bundled demo board, a RemoteAccess board made by nimbtool, with the
# door's own files from share/. Leaves everything in demo/run/ to look at.
#
#   scripts/demo.sh           a local caller at this terminal, who is the sysop too
#   scripts/demo.sh caller    a remote caller's terminal: run it first, in a second terminal
#   scripts/demo.sh remote    the sysop at this terminal, the caller on the second terminal's line
#
# Without a terminal (a pipe, CI) the demo caller is remote on stdin/stdout and gives no reason.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
mode=${1:-local}
line_file=$top/demo/caller.line

if [ ! -x build/zombrel ] || [ ! -x build/nimbtool ] || [ ! -x build/caller_terminal ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j 8 --target zombrel nimbtool caller_terminal
fi

case $mode in
  local | remote) ;;
  caller)
    rm -f "$line_file"
    echo "The caller's terminal: start 'scripts/demo.sh remote' in another terminal now."
    build/caller_terminal "$line_file"
    rm -f "$line_file"
    exit 0
    ;;
  *)
    echo "usage: scripts/demo.sh [local|caller|remote]" >&2
    exit 2
    ;;
esac

interactive=false
if [ -t 0 ] && [ -t 1 ]; then interactive=true; fi
remote_line=
if [ "$mode" = remote ]; then
  if [ ! -s "$line_file" ]; then
    echo "No caller's terminal is waiting: run 'scripts/demo.sh caller' in another terminal first." >&2
    exit 1
  fi
  remote_line=$(cat "$line_file")
fi

run=$top/demo/run
rm -rf "$run"
mkdir -p "$run/board" "$run/door"
if $interactive && [ -z "$remote_line" ]; then
  build/nimbtool mkboard "$run/board" --from demo/board.json
else
  # A remote caller: the board gives the door a connection rate.
  sed 's/"BaudRate": 0/"BaudRate": 19200/' demo/board.json |
    build/nimbtool mkboard "$run/board" --from -
fi
# The sysop may be paged at any hour, so the page sounds its tones.
printf '3\r\n' > "$run/board/PAGESTAT.RA"
cp -r share/. "$run/door/"

# The board's files live on drive C:, the door in its own directory.
export NIMB_DRIVE_C=$run/board
export NIMB_DOORDIR=$run/door
export RA='C:\'

# What share/ANSIS lacks: a page stops at a missing frame of sets 10 to 1, as it would on a board.
missing=0
first_missing=
for set_frames in 10:15 9:13 8:12 7:13 6:12 5:13 4:14 3:12 2:13 1:11; do
  set=${set_frames%%:*}
  for frame in $(seq 1 "${set_frames##*:}"); do
    if [ ! -f "$run/door/ANSIS/${set}ANIM${frame}.ANS" ]; then
      missing=$((missing + 1))
      first_missing=${first_missing:-${set}ANIM${frame}.ANS}
    fi
  done
done

if $interactive; then
  echo "zombrel starts as the board would start it for a caller on node 1."
  if [ -n "$remote_line" ]; then
    echo "The caller types in the other terminal; this one is the sysop's screen and keyboard."
  else
    echo "You are the caller and the sysop at once: every key is the sysop's."
  fi
  echo "Give a reason and press Enter (an empty reason shows the credits and ends the door)."
  echo "The page shows the animation with a tone on every frame. The sysop's C answers,"
  echo "another sysop key refuses, a key from the caller gives up; a page nobody answers"
  echo "ends in NOTHERE and the emergency offer (the password: line 25 of"
  echo "demo/run/door/DIE_ZOMB.CFG). The PReSS eNTeR wave waits for any key; F1-F10 switch"
  echo "the status line."
  if [ "$missing" -gt 0 ]; then
    echo
    echo "share/ANSIS has no animation frames yet ($first_missing and $((missing - 1)) more"
    echo "are missing): a page ends at the first missing frame with run-time failure 2 (file"
    echo "not found), as it would on a board. An empty reason, or the emergency offer"
    echo "declined, still ends as it should."
  fi
  sleep 3
else
  # Without a terminal there is no sysop to type: the caller's empty answer comes on a pipe.
  export NIMB_COM1=stdio
fi
if [ -n "$remote_line" ]; then export NIMB_COM1=$remote_line; fi

status=0
if $interactive; then
  (cd "$run/board" && "$top/build/zombrel") || status=$?
else
  # The caller presses Enter once the screen has come.
  (cd "$run/board" && (sleep 1; printf '\r'; sleep 2) | "$top/build/zombrel" >/dev/null) || status=$?
fi

echo
echo "zombrel ended with exit code $status. What it left behind:"
echo "-- door/ZOMB.LOG";  tr -d '\r' < "$run/door/ZOMB.LOG" | iconv -f CP437 -t UTF-8
echo "-- board/RA.LOG";   tr -d '\r' < "$run/board/RA.LOG" | iconv -f CP437 -t UTF-8
echo "-- board/EXITINFO.BBS (part)"
build/nimbtool dump "$run/board/EXITINFO.BBS" |
  grep -E '^(UserName|SecurityLevel|TimeLeftMinutes|TimeOfCreation|WantsChat|PageReason) '
