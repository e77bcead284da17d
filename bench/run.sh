#!/usr/bin/env bash
# Measures the output path and the waits and prints the goal table:
#   - the output chain fed as the screen display feeds it (128-byte writes) against libvterm on
#     the same pieces, by time (medians of runs: times wander on a shared machine);
#   - the chain's own instructions per input byte with callgrind (exactly repeatable), for
#     128-byte writes, 1-byte writes and output with the display's stop keys set;
#   - the real program showing a large screen to a caller on a pty, with and without a pty for
#     the sysop's terminal: system calls (strace), CPU against cat on a pty, the first screen of
#     an installed door, peak RSS, and the door idle at its reason prompt.
# Then the chat's bytes per key, a whole page on the real clock (its length against frames x
# FrameDelayMs, with and without the sysop's terminal, and ALT-H during a frame's wait), the
# attachable console during a page with 0, 1 and 3 clients, a hostile caller flooding the reason
# prompt, and the web console with three browsers and a key from one to the caller.
#
#   bench/run.sh                 SCREEN_MB=15 RUNS=5 by default
set -euo pipefail
cd "$(dirname "$0")/.."
screen_mb=${SCREEN_MB:-15}
runs=${RUNS:-5}
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "${JOBS:-6}" \
  --target output_chain_bench screen_to_caller chat_typing page_bench console_bench \
  hostile_caller web_console_bench >/dev/null
program() { if [ -x "build/bench/$1" ]; then echo "build/bench/$1"; else echo "build/$1"; fi; }
chain=$(program output_chain_bench)
screen=$(program screen_to_caller)

# The goals of the performance work, on three kinds of art: the bench's generated ANSI
# ("ansi"), art as drawing programs save it ("editor": a colour change every 1-3 glyphs, cursor
# moves, clears) and the art corpus read where it lies ("corpus"). Each figure of the goal
# table stands beside its goal with whether it meets it. How each is measured:
#   - the output chain against libvterm: one pass each in turn, the median of the runs' ratios;
#   - instructions per input byte: callgrind counting FeedChain alone;
#   - the real program showing a large screen to a caller on a pty, with a pty for the sysop's
#     terminal and without one, by two harnesses: screen_to_caller (the built program, started
#     by posix_spawn) and installed_door (the program of `cmake --install` into a temporary
#     prefix, started by fork and exec). Both lines are ptys in raw mode (cfmakeraw, the mode
#     of a caller's line), 80 x 25, read as fast as they come. The door's CPU is user + system
#     time from wait4's rusage, from its exec to its exit: the start, the whole screen, the
#     reason field drawn after it, and the end on the hang-up that follows at once. cat's is
#     `cat FILE > PTY` from its exec to its exit, the screen file for a CP437 caller and the
#     bytes the door sent for a UTF-8 one. The door runs, then cat, run by run: the median of
#     the runs' ratios and their range;
#   - system calls per KB of screen: the door's whole run once more under `strace -f -c`;
#   - start to the whole first screen (the installed main screen and the reason field): the
#     time from the door's spawn to the field on the caller's line against cat's to the last
#     byte of the screen, median of 21 interleaved runs, RelWithDebInfo;
#   - idle at the reason prompt: wake-ups per second over a window after the door has settled,
#     from its voluntary context switches (installed_door: pty line and TCP socket) and from the
#     waits strace sees (screen_to_caller), and its share of a core from /proc/PID/schedstat;
#   - peak RSS: VmHWM (screen_to_caller) and wait4's ru_maxrss (installed_door, the bench's own
#     anonymous memory copied by the fork printed beside it).
# The large screen is 15 MB by default, within the 16 MiB of a screen file that the door reads.
#   INSTALLED_RUNS=7 IDLE_SECONDS=20 by default
installed_runs=${INSTALLED_RUNS:-7}
idle_seconds=${IDLE_SECONDS:-20}
arts=(ansi editor corpus)
cmake --build build -j "${JOBS:-6}" --target installed_door >/dev/null
installed=$(program installed_door)
# The installed program, built as a package is: a folder of its own without the tests and the
# benchmarks (RelWithDebInfo as the rest), all of it, then `cmake --install` into a temporary
# prefix.
cmake -S . -B build-bench-install -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMB_BUILD_TESTS=OFF \
  -DNIMB_BUILD_BENCH=OFF >/dev/null
cmake --build build-bench-install -j "${JOBS:-6}" >/dev/null
prefix=$(mktemp -d /tmp/zombrel-bench-prefix-XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install build-bench-install --prefix "$prefix" >/dev/null
# The machine the figures come from: shared with other work, so its load is printed at the start
# and again before the table.
machine() {
  echo "  $(nproc) processors ($(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)), Linux $(uname -r)"
  echo "  load average $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 minutes)"
}
echo "== the machine"
machine
echo

echo "== the output chain against libvterm"
timed=$("$chain" --size "$screen_mb" --runs "$runs")
echo "$timed"
ratio() { awk -v name="$1" '$1 == name && $3 == "MB" { sub("x$", "", $NF); print $NF }' <<<"$timed"; }

# The chain's own instructions per input byte: FeedChain alone is counted.
per_byte() {
  local out bytes total
  out=$(mktemp)
  bytes=$(valgrind --tool=callgrind --toggle-collect='*FeedChain*' --callgrind-out-file="$out" \
    "$chain" "$@" 2>/dev/null | awk '{print $1}')
  total=$(callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}')
  rm -f "$out"
  awk -v t="$total" -v n="$bytes" 'BEGIN { printf "%.1f", t / n }'
}
declare -A ipb single
if command -v valgrind >/dev/null; then
  echo
  echo "== instructions per input byte (callgrind, the chain alone)"
  for kind in "${arts[@]}" plain colour; do ipb[$kind]=$(per_byte --feed "$kind" --size 2); done
  for kind in "${arts[@]}"; do single[$kind]=$(per_byte --feed "$kind" --size 0.25 --piece 1); done
  stops=$(per_byte --feed ansi --size 1 --stop-keys)
  printf '  128-byte writes: ansi %s, editor %s, corpus %s, plain %s, colour %s\n' \
    "${ipb[ansi]}" "${ipb[editor]}" "${ipb[corpus]}" "${ipb[plain]}" "${ipb[colour]}"
  printf '  1-byte writes: ansi %s, editor %s, corpus %s; stop keys set (ansi, 128-byte writes) %s\n' \
    "${single[ansi]}" "${single[editor]}" "${single[corpus]}" "$stops"
  utf8_ansi=$(per_byte --feed ansi --size 2 --utf8)
  utf8_corpus=$(per_byte --feed corpus --size 2 --utf8)
  utf8_plain=$(per_byte --feed plain --size 2 --utf8)
  printf '  a UTF-8 caller, 128-byte writes: ansi %s, corpus %s, plain %s\n' \
    "$utf8_ansi" "$utf8_corpus" "$utf8_plain"
else
  for kind in "${arts[@]}" plain colour; do ipb[$kind]=-; single[$kind]=-; done
  stops=- utf8_ansi=- utf8_corpus=- utf8_plain=-
fi

echo
echo "== the real program (screen_to_caller): a ${screen_mb} MB screen of each art to a caller on a raw pty"
declare -A with without
for kind in "${arts[@]}"; do
  with[$kind]=$("$screen" --screen "$screen_mb" --art "$kind" --sysop pty --runs "$runs" --count-calls)
  echo "${with[$kind]}"
  without[$kind]=$("$screen" --screen "$screen_mb" --art "$kind" --sysop none --runs "$runs" --count-calls)
  echo "${without[$kind]}"
done
small=$("$screen" --screen 2 --art ansi --sysop pty --runs "$runs" --count-calls)
echo "$small"
echo
echo "== the real program: the installed main screen (21 interleaved runs), then idle at the reason prompt"
first=$("$screen" --screen installed --sysop pty --runs 21)
echo "$first"
idle=$("$screen" --screen installed --sysop pty --runs 3 --idle 5 --idle-calls)
echo "$idle"
idle_line=$("$screen" --screen installed --sysop none --runs 3 --idle 5 --idle-calls)
echo "$idle_line"

echo
echo "== the installed program (installed_door, fork/exec/wait4): ${screen_mb} MB of each art, medians of ${installed_runs}"
outside=$("$installed" --prefix "$prefix" --size "$screen_mb" --runs "$installed_runs")
echo "$outside"
echo
echo "== the installed program idle at the reason prompt, ${idle_seconds} s on a pty line and on a socket"
outside_idle=$("$installed" --prefix "$prefix" --idle "$idle_seconds")
echo "$outside_idle"

echo
echo "== the door with a browser console watching the node list"
# An unknown subcommand's --help prints the top-level help, so the subcommand's own usage is
# what tells that it is there.
if "$prefix/bin/nimbtool" web --help 2>/dev/null | grep -q '^Usage: nimbtool web'; then
  web_note="nimbtool web is there; this bench does not measure it yet"
else
  web_note="nimbtool web is not in this tree"
fi
echo "  $web_note"

calls_per_kb() { sed -n 's/.*, \([0-9.]*\) per KB of screen/\1/p' <<<"$1"; }
cpu_ratio() { sed -n 's/.*cpu: .*door\/cat \([0-9.]*\)x.*/\1/p' <<<"$1"; }
cpu_range() { sed -n 's/.*cpu: .*door\/cat [0-9.]*x (from \([0-9.]*x\) to \([0-9.]*x\)).*/runs \1 to \2/p' <<<"$1"; }
first_ratio() { sed -n 's/.*first screen: door [0-9.]* ms, cat [0-9.]* ms, door\/cat \([0-9.]*\)x/\1/p' <<<"$1"; }
first_ms() { sed -n 's/.*first screen: door \([0-9.]*\) ms, cat \([0-9.]*\) ms.*/\1 ms, cat \2 ms/p' <<<"$1"; }
waits() { sed -n 's/.*prompt: \([0-9.]*\) waits per second.*/\1/p' <<<"$1"; }
share() { sed -n 's/.*prompt: \([0-9.]*\) % of a core/\1/p' <<<"$1"; }
peak() { sed -n 's/.*peak rss: door \([0-9.]*\) MB/\1/p' <<<"$1"; }
# installed_door's lines: "cpu KIND CHARSET sysop=S ... door/cat R.RRx peak rss door P MB ...",
# "idle LINE sysop=S W wake-ups per second ..."
outside_field() {
  awk -v kind="$1" -v charset="$2" -v sysop="sysop=$3" -v word="$4" -v skip="${5:-1}" \
    '$1 == "cpu" && $2 == kind && $3 == charset && $4 == sysop { gsub(/[()]/, "")
       for (i = 1; i < NF; ++i) if ($i == word) { v = $(i + skip); sub("x$", "", v); print v; exit } }' \
    <<<"$outside"
}
outside_range() {
  echo "runs $(outside_field "$1" "$2" "$3" from)x to $(outside_field "$1" "$2" "$3" to)x"
}
outside_wakeups() {
  awk -v line="$1" -v sysop="sysop=$2" '$1 == "idle" && $2 == line && $3 == sysop { print $4 }' \
    <<<"$outside_idle"
}

# One row of the table: the measure, the art, the figure, the goal ("<= 1.3", ">= 8", "< 0.5",
# or "-" for none) and whether the figure meets it; the unit, and a note shown after the figure.
row() {
  local measure=$1 art=$2 figure=$3 goal=$4 unit=${5:-} note=${6:-} meets=-
  if [ "$goal" != - ] && [[ $figure =~ ^[0-9.]+$ ]]; then
    meets=$(awk -v f="$figure" -v op="${goal% *}" -v g="${goal#* }" 'BEGIN {
      ok = (op == "<=") ? f <= g : (op == ">=") ? f >= g : (op == "<") ? f < g : 0
      print ok ? "yes" : "no" }')
  fi
  local shown_goal=$goal
  [ "$goal" != - ] && shown_goal="$goal$unit"
  [[ $figure =~ ^[0-9.]+$ ]] && figure="$figure$unit"
  [ -n "$note" ] && figure="$figure ($note)"
  echo "| $measure | $art | $figure | $shown_goal | $meets |"
}

echo
echo "== the machine after the runs"
machine
echo
echo "== goals"
echo "| measure | art | figure | goal | meets it |"
echo "|---|---|---|---|---|"
for kind in "${arts[@]}"; do
  row "real program, ${screen_mb} MB to a raw pty caller: CPU against cat FILE > PTY, bench/run.sh's harness, sysop's terminal a pty" "$kind" "$(cpu_ratio "${with[$kind]}")" "<= 1.3" x "$(cpu_range "${with[$kind]}")"
  row "same, no sysop's terminal" "$kind" "$(cpu_ratio "${without[$kind]}")" "<= 1.3" x "$(cpu_range "${without[$kind]}")"
  row "same, the installed program by fork/exec/wait4 (median of ${installed_runs}), sysop's terminal a pty" "$kind" "$(outside_field "$kind" cp437 pty door/cat)" "<= 1.3" x "$(outside_range "$kind" cp437 pty)"
  row "same, the installed program, no sysop's terminal" "$kind" "$(outside_field "$kind" cp437 none door/cat)" "<= 1.3" x "$(outside_range "$kind" cp437 none)"
done
for kind in "${arts[@]}"; do
  row "UTF-8 caller: CPU against cat of the UTF-8 bytes the door sent (installed program), sysop's terminal a pty" "$kind" "$(outside_field "$kind" utf-8 pty door/cat)" "<= 1.3" x "$(outside_range "$kind" utf-8 pty)"
  row "same, no sysop's terminal" "$kind" "$(outside_field "$kind" utf-8 none door/cat)" "<= 1.3" x "$(outside_range "$kind" utf-8 none)"
done
for kind in "${arts[@]}" colour; do
  row "output chain against libvterm, by time" "$kind" "$(ratio "$kind")" ">= 8" x
done
row "output chain against libvterm, by time" plain "$(ratio plain)" - x
row "instructions per input byte, 128-byte writes (ANSI art)" ansi "${ipb[ansi]}" "<= 20"
row "instructions per input byte, 128-byte writes (ANSI art)" editor "${ipb[editor]}" "<= 20"
row "instructions per input byte, 128-byte writes (ANSI art)" colour "${ipb[colour]}" "<= 20"
row "instructions per input byte, 128-byte writes (real art)" corpus "${ipb[corpus]}" "<= 25"
row "instructions per input byte, 128-byte writes (plain text)" plain "${ipb[plain]}" "<= 10"
for kind in "${arts[@]}"; do
  row "instructions per input byte, 1-byte writes" "$kind" "${single[$kind]}" "<= 100"
done
row "instructions per input byte, stop keys set" ansi "$stops" -
row "instructions per input byte, a UTF-8 caller: ansi / corpus / plain" all "$utf8_ansi / $utf8_corpus / $utf8_plain" -
row "system calls per KB of screen, 2 MB, sysop's terminal a pty" ansi "$(calls_per_kb "$small")" "< 0.5"
for kind in "${arts[@]}"; do
  row "system calls per KB of screen, ${screen_mb} MB, sysop's terminal a pty" "$kind" "$(calls_per_kb "${with[$kind]}")" "< 0.5"
  row "system calls per KB of screen, ${screen_mb} MB, no sysop's terminal" "$kind" "$(calls_per_kb "${without[$kind]}")" -
done
for line in pty socket; do
  row "idle at the reason prompt, ${line} line, no sysop's terminal: wake-ups per second (voluntary context switches)" - "$(outside_wakeups "$line" none)" "<= 0.1"
  row "same, sysop's terminal a pty" - "$(outside_wakeups "$line" pty)" "<= 0.1"
done
row "idle at the reason prompt, pty line: waits per second under strace (sysop's terminal / none)" - "$(waits "$idle") / $(waits "$idle_line")" -
row "idle at the reason prompt: share of a core (sysop's terminal / none)" - "$(share "$idle") / $(share "$idle_line") %" -
row "start to the whole first screen against cat showing it (RelWithDebInfo, median of 21 interleaved runs; $(first_ms "$first"))" installed "$(first_ratio "$first")" "<= 1.3" x
row "peak RSS, the installed main screen (VmHWM)" installed "$(peak "$first")" "<= 3" " MB"
for kind in "${arts[@]}"; do
  row "peak RSS, ${screen_mb} MB screen, sysop's terminal a pty (VmHWM)" "$kind" "$(peak "${with[$kind]}")" "<= 3" " MB"
  row "peak RSS, ${screen_mb} MB screen, the installed program, sysop's terminal a pty (wait4)" "$kind" "$(outside_field "$kind" cp437 pty rss 2)" "<= 3" " MB"
done
row "the door with a browser console watching the node list: door CPU with one WebSocket client ($web_note)" - n/a -

echo
typing=$(program chat_typing)
"$typing"
# A whole page of the built program on the real clock, FrameDelayMs 10, 50 and 90, without and
# with the sysop's terminal.
echo
"$(program page_bench)" 10 50 90

# The attachable console during a page with the door's own frames: 0, 1 and 3 clients.
echo
"$(program console_bench)" 90 0 1 3

# A hostile caller at the reason prompt: peak RSS, the sysop's key latency and ALT-H.
echo
"$(program hostile_caller)" 2

# The web console during a page: CPU and bytes per frame to three browsers, and a key's way
# from a browser to the caller at a prompt and in the chat.
echo
"$(program web_console_bench)" 90 2>/dev/null
