#!/usr/bin/env bash
# The window's longest gap while the real program's phone home fills after the splash hands over to it
# with its fade: the sample student signed in against the sample backend (a private session bus with a
# throw-away unlocked keyring, a throw-away HOME), the program started with bench_fill_probe preloaded
# (bench/startup/fill_probe.cpp), which prints the fill's longest gap and the same window's longest gap
# idle right after (the floor). Runs the program several times and prints each run and the medians, with
# the load average.
# Usage: phone_home_fill.sh <build folder of the phone layout> [runs]
#   The build folder: cmake -S . -B build-release-phone -G Ninja -DCMAKE_BUILD_TYPE=Release
#   -DKESTOVAR_BUILD_BENCH=ON -DKESTOVAR_LAYOUT=phone, then cmake --build build-release-phone --target
#   kestovar_zudevu_zeruvuru app kestovar_sample_backend kestovar_sample_sign_in bench_fill_probe
#   BENCH_LOAD=N runs N busy loops beside it (a loaded machine).
#   BENCH_PERF=1 runs the program once under perf instead and prints where the window's thread spent
#   the fill's gaps above 16 ms (bench/startup/fill_samples.py); PERF_DATA=<file> keeps the recording.
set -euo pipefail

build="$(realpath "$1")"
runs="${2:-5}"
program="$build/kestovar_zudevu_zeruvuru"
probe="$(find "$build" -name 'libbench_fill_probe.so' -type f | head -n 1)"
sign_in="$(find "$build" -name kestovar_sample_sign_in -type f -perm -u+x | head -n 1)"
backend="$(find "$build" -name kestovar_sample_backend -type f -perm -u+x | head -n 1)"
[[ -n "$probe" && -n "$sign_in" && -n "$backend" && -x "$program" ]] || {
  echo "phone_home_fill.sh: build the program, app, the sample backend and sign-in and bench_fill_probe first" >&2
  exit 2
}
grep -q 'KESTOVAR_LAYOUT:STRING=phone' "$build/CMakeCache.txt" || {
  echo "phone_home_fill.sh: $build is not a phone-layout build (-DKESTOVAR_LAYOUT=phone)" >&2
  exit 2
}

if [[ -z "${KESTOVAR_FILL_INNER:-}" ]]; then
  source "$(dirname "${BASH_SOURCE[0]}")/sample_session.sh"
  work=$(mktemp -d)
  loaders=()
  trap 'kill -TERM "${backend_pid:-0}" "${loaders[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
  start_sample_backend "$backend" "$work"
  for ((i = 0; i < ${BENCH_LOAD:-0}; i++)); do
    (while :; do :; done) &
    loaders+=($!)
  done
  export KESTOVAR_FILL_INNER=1
  in_keyring_session "$0" "$build" "$runs"
  exit $?
fi

"$sign_in" >/dev/null 2>&1 || { echo "sample sign-in failed" >&2; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT

median() { sort -n | awk '{a[NR] = $1} END {printf "%.1f", (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

if [[ -n "${BENCH_PERF:-}" ]]; then
  # One run under perf: the window thread's samples inside the fill's gaps above 16 ms, by the
  # program's own function on the stack nearest the sample (where the time went).
  data="${PERF_DATA:-$(mktemp)}"
  LD_PRELOAD="$probe" perf record -q -k CLOCK_MONOTONIC -F 4000 --call-graph dwarf,16384 -o "$data" \
    "$program" >"$out" 2>/dev/null &
  pid=$!
  for ((t = 0; t < 600; t++)); do
    grep -q '^idle-gap-ms' "$out" && break
    sleep 0.05
  done
  pkill -TERM -f "^$program" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  cat "$out"
  perf script -i "$data" -F tid,time,ip,sym,dso 2>/dev/null | python3 "$(dirname "$0")/fill_samples.py" "$out"
  [[ -n "${PERF_DATA:-}" ]] || rm -f "$data"
  exit 0
fi

fills=() idles=() shown=()
for ((i = 0; i < runs; i++)); do
  : >"$out"
  LD_PRELOAD="$probe" "$program" >"$out" 2>/dev/null &
  pid=$!
  for ((t = 0; t < 600; t++)); do
    grep -q '^idle-gap-ms' "$out" && break
    sleep 0.05
  done
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  grep -q '^idle-gap-ms' "$out" || { echo "run $((i + 1)): the home did not fill within 30 s" >&2; continue; }
  fills+=("$(awk '/^fill-gap-ms/ {print $2}' "$out")")
  idles+=("$(awk '/^idle-gap-ms/ {print $2}' "$out")")
  shown+=("$(awk '/^fill-shown-ms/ {print $2}' "$out")")
  echo "run $((i + 1)): home made to its categories painted ${shown[-1]} ms; longest gap of the fill ${fills[-1]} ms, idle after ${idles[-1]} ms"
  grep '^fill-long-gap' "$out" | sed 's/^/    /' || true
done
((${#fills[@]})) || exit 1
echo "phone home fill with the splash's fade ($QT_QPA_PLATFORM, ${#fills[@]} runs, ${BENCH_LOAD:-0} busy loops beside, load average $(cut -d' ' -f1-3 /proc/loadavg)):"
echo "  longest gap of the fill: ${fills[*]} ms, median $(printf '%s\n' "${fills[@]}" | median) (target <= 50)"
echo "  the same window idle:    ${idles[*]} ms, median $(printf '%s\n' "${idles[@]}" | median)"
echo "  categories painted after: ${shown[*]} ms from the home made"
