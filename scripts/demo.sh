#!/usr/bin/env bash
# Runs the pager on the bundled demo board, a RemoteAccess board made by nimbtool, with the
# door's own files from share/. Installs what the build needs (scripts/setup.sh), builds the
# programs, and leaves everything in demo/run/ to look at.
#
#   scripts/demo.sh           a local caller at this terminal, who is the sysop too
#   scripts/demo.sh caller    a remote caller's terminal: run it first, in a second terminal
#   scripts/demo.sh remote    the sysop at this terminal, the caller on the second terminal's line
#
# Without a terminal (a pipe, CI) the demo caller is remote on stdin/stdout: it gives a reason,
# nobody answers the page, it declines the emergency page, and the script shows its screens.
# The script exits with the door's exit code.
#
# ZOMBREL_DEMO_BUILD=DIR uses the programs of that build as they are (no set-up, no build);
# ZOMBREL_DEMO_RUN=DIR puts the board and the door there instead of demo/run.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
mode=${1:-local}
line_file=$top/demo/caller.line
run=${ZOMBREL_DEMO_RUN:-$top/demo/run}

case $mode in
  local | remote | caller) ;;
  *)
    echo "usage: scripts/demo.sh [local|caller|remote]" >&2
    exit 2
    ;;
esac

if [ -n "${ZOMBREL_DEMO_BUILD:-}" ]; then
  build=$ZOMBREL_DEMO_BUILD
else
  build=$top/build
  scripts/setup.sh
  if [ ! -f build/CMakeCache.txt ]; then
    echo "Building zombrel in build/ (the first build takes a few minutes) ..."
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build build -j "$(nproc)" --target zombrel nimbtool caller_terminal screen_text \
    >/dev/null
fi

if [ "$mode" = caller ]; then
  rm -f "$line_file"
  echo "The caller's terminal: start 'scripts/demo.sh remote' in another terminal now."
  "$build/caller_terminal" "$line_file"
  rm -f "$line_file"
  exit 0
fi

interactive=false
if [ -t 0 ] && [ -t 1 ]; then interactive=true; fi
remote_line=
if [ "$mode" = remote ]; then
  if [ ! -s "$line_file" ]; then
    echo "No caller's terminal is waiting for the door: first run" >&2
    echo "'scripts/demo.sh caller' in another terminal." >&2
    exit 1
  fi
  remote_line=$(cat "$line_file")
fi

rm -rf "$run"
mkdir -p "$run/board" "$run/door"
if $interactive && [ -z "$remote_line" ]; then
  "$build/nimbtool" mkboard "$run/board" --from demo/board.json
else
  # A remote caller: the board gives the door a connection rate.
  sed 's/"BaudRate": 0/"BaudRate": 19200/' demo/board.json |
    "$build/nimbtool" mkboard "$run/board" --from -
fi
# The sysop may be paged at any hour, so the page sounds its tones.
printf '3\r\n' >"$run/board/PAGESTAT.RA"
cp -r share/. "$run/door/"

# The board's files live on drive C:, the door in its own directory.
export NIMB_DRIVE_C=$run/board
export NIMB_DOORDIR=$run/door
export RA='C:\'

# Line N of DIE_ZOMB.CFG without its CR; `setting N` gives its first word.
config_line() { sed -n "$1p" "$run/door/DIE_ZOMB.CFG" | tr -d '\r'; }
setting() { config_line "$1" | awk '{print $1}'; }

# How long a page nobody answers runs: sets 10 to 1 and the longest final set, a frame each
# FrameDelayMs (line 6).
frames=$(find "$run/door/ANSIS" -name '*ANIM*.ANS' |
  grep -cE '/([1-9]|10|15)ANIM[0-9]+\.ANS$' || true)
page_seconds=$((frames * $(setting 6) / 1000 + 1))

if $interactive; then
  echo "zombrel starts as the board would start it for a caller on node 1."
  if [ -n "$remote_line" ]; then
    echo "The caller types in the other terminal; this one is the sysop's."
  else
    echo "You are the caller and the sysop at once: every key is the sysop's."
  fi
  echo "Give a reason and press Enter (an empty reason shows the credits and ends the"
  echo "door). The page shows its animation with a tone on every frame, up to about"
  echo "$page_seconds seconds. The sysop's C answers, another sysop key refuses, a key from"
  echo "the caller gives up; a page nobody answers ends in NOTHERE and the emergency"
  echo "offer (the password is line 25 of demo/run/door/DIE_ZOMB.CFG). The PReSS eNTeR"
  echo "wave waits for any key; F1-F10 switch the status line."
  sleep 3
  if [ -n "$remote_line" ]; then export NIMB_COM1=$remote_line; fi
  status=0
  (cd "$run/board" && "$build/zombrel") || status=$?
else
  reason="Testing the pager"
  question=$(config_line 22)
  # The reason field drawn empty: its fill character (line 9) over its length (line 8).
  printf -v empty_field '%*s' "$(setting 8)" ''
  empty_field=${empty_field// /$(config_line 9 | cut -c1)}
  caller_out=$run/caller.ans

  echo "No terminal here: the demo caller is remote, on the door's standard input and"
  echo "output. It gives the reason \"$reason\"; nobody answers the page, which"
  echo "takes up to about $page_seconds seconds, and the caller declines the emergency page."
  echo "What the door sent the caller is kept in this file; the caller's screens are"
  echo "shown at the end:"
  echo "  ${caller_out#"$top"/}"

  # The caller's keyboard: a pipe the demo caller types into, open until the door has ended.
  keys=$run/caller.keys
  mkfifo "$keys"
  export NIMB_COM1=stdio
  (cd "$run/board" && exec "$build/zombrel") <"$keys" >"$caller_out" &
  door=$!
  exec 3>"$keys"

  # True once the caller has received TEXT; false once the door has ended without it, or
  # after a minute. The door's output often ends without a line end, so the file is searched
  # as it grows, every tenth of a second.
  caller_received() {
    local give_up=$((SECONDS + 60))
    until grep -a -q -F -- "$1" "$caller_out"; do
      if ! kill -0 "$door" 2>/dev/null || [ "$SECONDS" -ge "$give_up" ]; then return 1; fi
      sleep 0.1
    done
  }
  door_ended_within() {
    local give_up=$((SECONDS + $1))
    while kill -0 "$door" 2>/dev/null; do
      if [ "$SECONDS" -ge "$give_up" ]; then return 1; fi
      sleep 0.1
    done
  }
  # Keys go only to a field that is drawn: what the door reads while a screen is still being
  # shown is dropped with it.
  play_caller() {
    caller_received "$empty_field" || return 0
    printf '%s' "$reason" >&3
    caller_received "$reason" && cp "$caller_out" "$run/caller-reason.ans"
    printf '\r' >&3
    caller_received "$question" || return 0
    cp "$caller_out" "$run/caller-offer.ans"
    # Right to the second answer, "No thanks", and Enter.
    printf '\033[C\r' >&3
  }
  play_caller
  # The door ends by itself after the credits; one still running then sees the caller hang up.
  door_ended_within 30 || true
  exec 3>&-
  status=0
  wait "$door" || status=$?
fi

echo
echo "zombrel ended with exit code $status. What it left behind:"
echo "-- door/ZOMB.LOG"
tr -d '\r' <"$run/door/ZOMB.LOG" | iconv -f CP437 -t UTF-8
echo "-- board/RA.LOG"
tr -d '\r' <"$run/board/RA.LOG" | iconv -f CP437 -t UTF-8
echo "-- board/EXITINFO.BBS (part)"
"$build/nimbtool" dump "$run/board/EXITINFO.BBS" |
  grep -E '^(UserName|SecurityLevel|TimeLeftMinutes|TimeOfCreation|WantsChat|PageReason) '

if ! $interactive; then
  for shot in "caller-reason.ans:the main screen, the reason typed" \
    "caller-offer.ans:the emergency offer after the unanswered page" \
    "caller.ans:the last screen"; do
    file=$run/${shot%%:*}
    [ -f "$file" ] || continue
    echo "-- the caller's screen: ${shot#*:}"
    "$build/screen_text" "$file"
  done
fi
exit "$status"
