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
#   bench/run.sh                 SCREEN_MB=20 RUNS=5 by default
set -euo pipefail
cd "$(dirname "$0")/.."
screen_mb=${SCREEN_MB:-20}
runs=${RUNS:-5}
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "${JOBS:-6}" \
  --target output_chain_bench screen_to_caller chat_typing page_bench console_bench \
  hostile_caller web_console_bench >/dev/null
program() { if [ -x "build/bench/$1" ]; then echo "build/bench/$1"; else echo "build/$1"; fi; }
chain=$(program output_chain_bench)
screen=$(program screen_to_caller)

echo "== the output chain against libvterm"
timed=$("$chain" --size "$screen_mb" --runs "$runs")
echo "$timed"
ratio() { awk -v name="$1" '$1 == name { print $NF }' <<<"$timed"; }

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
if command -v valgrind >/dev/null; then
  echo
  echo "== instructions per input byte (callgrind, the chain alone)"
  ansi=$(per_byte --feed ansi --size 2)
  corpus=$(per_byte --feed corpus --size 2)
  plain=$(per_byte --feed plain --size 2)
  colour=$(per_byte --feed colour --size 2)
  single=$(per_byte --feed ansi --size 0.25 --piece 1)
  stops=$(per_byte --feed ansi --size 1 --stop-keys)
  printf '  128-byte writes: ansi %s, corpus %s, plain %s, colour %s\n' \
    "$ansi" "$corpus" "$plain" "$colour"
  printf '  1-byte writes (ansi) %s; stop keys set (ansi, 128-byte writes) %s\n' "$single" "$stops"
  printf '  a UTF-8 caller, 128-byte writes: ansi %s, corpus %s, plain %s\n' \
    "$(per_byte --feed ansi --size 2 --utf8)" "$(per_byte --feed corpus --size 2 --utf8)" \
    "$(per_byte --feed plain --size 2 --utf8)"
else
  ansi=- corpus=- plain=- colour=- single=- stops=-
fi

echo
echo "== the real program: a ${screen_mb} MB screen to a caller on a pty"
with=$("$screen" --screen "$screen_mb" --sysop pty --runs "$runs" --count-calls)
echo "$with"
without=$("$screen" --screen "$screen_mb" --sysop none --runs "$runs" --count-calls)
echo "$without"
echo
echo "== the real program: the installed main screen, then idle at the reason prompt"
first=$("$screen" --screen installed --sysop pty --runs $((runs * 2 + 1)))
echo "$first"
idle=$("$screen" --screen installed --sysop pty --runs 3 --idle 5 --idle-calls)
echo "$idle"
idle_line=$("$screen" --screen installed --sysop none --runs 3 --idle 5 --idle-calls)
echo "$idle_line"

calls_per_kb() { sed -n 's/.*, \([0-9.]*\) per KB of screen/\1/p' <<<"$1"; }
cpu_ratio() { sed -n 's/.*cpu: .*door\/cat \([0-9.]*\)x/\1/p' <<<"$1"; }
first_ms() { sed -n 's/.*first screen: door \([0-9.]*\) ms, cat \([0-9.]*\) ms, door\/cat \([0-9.]*\)x/\1 ms (\3x cat)/p' <<<"$1"; }
waits() { sed -n 's/.*prompt: \([0-9.]*\) waits per second.*/\1/p' <<<"$1"; }
share() { sed -n 's/.*prompt: \([0-9.]*\) % of a core/\1/p' <<<"$1"; }
peak() { sed -n 's/.*peak rss: door \([0-9.]*\) MB/\1/p' <<<"$1"; }

echo
echo "== goals"
echo "| measure | figure |"
echo "|---|---|"
echo "| generated ANSI art, chain vs libvterm by time, one run | $(ratio ansi) |"
echo "| instructions per input byte: ANSI art / corpus / plain | $ansi / $corpus / $plain |"
echo "| colour change every 2 glyphs, vs libvterm by time | $(ratio colour) (colour art: $colour instructions per byte) |"
echo "| 1-byte writes / output with stop keys set, instructions per byte | $single / $stops |"
echo "| real program, ${screen_mb} MB screen to a pty caller: system calls per KB of screen (sysop's terminal / none) | $(calls_per_kb "$with") / $(calls_per_kb "$without") |"
echo "| same run: CPU time against cat FILE > PTY (sysop's terminal / none) | $(cpu_ratio "$with")x / $(cpu_ratio "$without")x |"
echo "| start of the program to the whole first screen (a board with a language file) | $(first_ms "$first") |"
echo "| idle at a prompt: waits per second / share of a core (sysop's terminal; caller only) | $(waits "$idle") / $(share "$idle") %; $(waits "$idle_line") / $(share "$idle_line") % |"
echo "| peak RSS (installed screen / ${screen_mb} MB screen) | $(peak "$first") / $(peak "$with") MB |"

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
