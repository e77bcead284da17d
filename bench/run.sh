#!/usr/bin/env bash
# Runs the benchmarks (the output chain; a whole page on the real clock) and counts instructions
# per input byte of the output chain with callgrind (exactly repeatable, unlike times on a shared
# machine).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target output_chain_bench chat_typing page_bench \
  console_bench >/dev/null
bench=build/bench/output_chain_bench
[ -x "$bench" ] || bench=build/output_chain_bench
typing=build/bench/chat_typing
[ -x "$typing" ] || typing=build/chat_typing

"$bench" --benchmark_min_time=0.5
echo
"$typing"

# A whole page of the built program on the real clock, FrameDelayMs 10 and 50.
page=build/bench/page_bench
[ -x "$page" ] || page=build/page_bench
echo
"$page" 10 50

# The attachable console during a page with the door's own frames: 0, 1 and 3 clients.
console=build/bench/console_bench
[ -x "$console" ] || console=build/console_bench
echo
"$console" 90 0 1 3

instructions() {
  local out
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$out" "$bench" "${2:---chain}" "$1" >/dev/null 2>&1
  callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}'
  rm -f "$out"
}

if command -v valgrind >/dev/null; then
  base=$(instructions -none)
  echo
  echo "instructions per input byte (callgrind, setup subtracted):"
  for input in -corpus -gen-ansi -gen-plain; do
    bytes=$("$bench" --chain "$input" | awk '{print $1}')
    total=$(instructions "$input")
    awk -v t="$total" -v b="$base" -v n="$bytes" -v name="$input" \
      'BEGIN { printf "  %-10s %8d bytes  %6.1f instructions/byte\n", name, n, (t - b) / n }'
  done
  echo
  echo "the same for a UTF-8 caller (--charset utf-8):"
  base=$(instructions -none --chain-utf8)
  for input in -corpus -gen-ansi -gen-plain; do
    bytes=$("$bench" --chain-utf8 "$input" | awk '{print $1}')
    total=$(instructions "$input" --chain-utf8)
    awk -v t="$total" -v b="$base" -v n="$bytes" -v name="$input" \
      'BEGIN { printf "  %-10s %8d bytes  %6.1f instructions/byte\n", name, n, (t - b) / n }'
  done
fi
