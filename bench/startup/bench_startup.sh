#!/usr/bin/env bash
# Times the program from process start to its first frame (it prints the frame's wall-clock time and
# closes itself once the window is shown) beside a bare Qt window program, under the offscreen
# platform. Prints both medians and the ratio. Usage: bench_startup.sh <program> <minimal program> [runs]
set -euo pipefail
program="$1"
minimal="$2"
runs="${3:-15}"
export QT_QPA_PLATFORM=offscreen
export KESTOVAR_EXIT_AFTER_FIRST_FRAME=1
export QT_LOGGING_RULES="*.debug=false"

median_ms() {
  local -a times=()
  local start end
  "$@" >/dev/null 2>&1 || true # warm the file cache once
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    end=$("$@" 2>/dev/null | awk '/^first-frame-ns/ {print $2}')
    times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.1f", m/1000}'
}

app_ms=$(median_ms "$program")
bare_ms=$(median_ms "$minimal")
ratio=$(awk -v a="$app_ms" -v b="$bare_ms" 'BEGIN {printf "%.2f", a/b}')
echo "startup to first frame, median of $runs runs (offscreen):"
echo "  kestovar_zudevu_zeruvuru  ${app_ms} ms"
echo "  bare Qt window            ${bare_ms} ms"
echo "  ratio                     ${ratio} (target <= 1.3)"
