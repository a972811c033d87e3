#!/usr/bin/env bash
# Instructions per turn of the window's event loop for bench_phone's phases, under callgrind: a figure
# that does not depend on the machine's load. Prints, per phase, the number of turns, the costliest
# turn and the median turn, in millions of instructions.
# Usage: bench/phone/turns.sh <build-dir> [h|p|l ...]
set -euo pipefail
build="${1:?build folder}"
shift
# TURNS_KEEP=<folder> keeps the dumps there (for callgrind_annotate of a costly turn).
if [[ -n "${TURNS_KEEP:-}" ]]; then
  out="$TURNS_KEEP"
  mkdir -p "$out"
else
  out="$(mktemp -d)"
  trap 'rm -rf "$out"' EXIT
fi
# One profile per thread: a turn's figure is the window thread's own (thread 1); the pool threads'
# work (decoding, reading records, making cache text) runs beside it and is not counted.
QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --dump-instr=no --separate-threads=yes \
  --callgrind-out-file="$out/cg.out" "$build/bench/bench_phone" turns "$@" >&2 2>"$out/log" || {
  tail -20 "$out/log" >&2
  exit 1
}
# TURNS_ALL=1 also lists every turn in the order run. One pass of grep over all dumps: a run has thousands.
grep -H -m1 '^desc: Trigger: Client Request: ' "$out"/cg.out*-01 | sed 's/:desc: Trigger: Client Request: /\t/' | sort >"$out/labels"
grep -H -m1 -E '^(summary|totals):' "$out"/cg.out*-01 | sed -E 's/:(summary|totals): */\t/' | sort >"$out/totals"
join -t$'\t' "$out/labels" "$out/totals" | sort -V >"$out/turns"
if [[ -n "${TURNS_ALL:-}" ]]; then awk -F'\t' '{ printf "%s\t%.2f M\n", $2, $3 / 1e6 }' "$out/turns" >&2; fi
awk -F'\t' '{ label = $2; sub(/ turn [0-9]+$/, "", label); print label "\t" $3 }' "$out/turns" | sort -t$'\t' -k1,1 -k2,2n | awk -F'\t' '
  function flush() { if (n) printf "%-32s %5d turns  costliest %8.2f M  median %6.2f M\n", phase, n, v[n] / 1e6, v[int((n + 1) / 2)] / 1e6 }
  $1 != phase { flush(); phase = $1; n = 0 }
  { v[++n] = $2 }
  END { flush() }'
