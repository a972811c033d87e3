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
QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --dump-instr=no --separate-threads=no \
  --callgrind-out-file="$out/cg.out" "$build/bench/bench_phone" turns "$@" >&2 2>"$out/log" || {
  tail -20 "$out/log" >&2
  exit 1
}
# TURNS_ALL=1 also lists every turn in the order run.
for file in $(ls -v "$out"/cg.out*); do
  label=$(sed -n 's/^desc: Trigger: Client Request: //p' "$file" | head -1)
  total=$(sed -n 's/^\(summary\|totals\): *\([0-9]*\).*/\2/p' "$file" | head -1)
  if [[ -n "$label" && -n "$total" ]]; then
    if [[ -n "${TURNS_ALL:-}" ]]; then printf '%s\t%.2f M\n' "$label" "$(echo "$total / 1000000" | bc -l)" >&2; fi
    printf '%s\t%s\n' "${label% turn *}" "$total"
  fi
done | sort -t$'\t' -k1,1 -k2,2n | awk -F'\t' '
  function flush() { if (n) printf "%-32s %5d turns  costliest %8.2f M  median %6.2f M\n", phase, n, v[n] / 1e6, v[int((n + 1) / 2)] / 1e6 }
  $1 != phase { flush(); phase = $1; n = 0 }
  { v[++n] = $2 }
  END { flush() }'
