#!/usr/bin/env bash
# Start-up of the program beside a bare Qt window program that sets the same GL attribute (shared GL
# contexts): from process start to the splash's first painted frame, and to the bare window's first
# painted frame, both offscreen and under X11 (Xvfb through xvfb-run when there is no display).
# Prints the medians and their ratio, then the resident memory at idle on the sign-in screen beside
# the bare window's at idle. Usage: bench_startup.sh <program> <bare program> [runs]
set -euo pipefail
program="$1"
bare="$2"
runs="${3:-15}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A fresh user: no stored sign-in, so the splash leads to the sign-in screen; no backend to reach.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export KESTOVAR_API_BASE="http://127.0.0.1:9"
export QT_LOGGING_RULES="*.debug=false"

# Runs a program until it prints "painted-ns"; echoes the milliseconds from its start to then.
painted_ms() {
  local start end
  start=$(date +%s%N)
  end=$(KESTOVAR_EXIT_AFTER_FIRST_FRAME=1 timeout 60 "$@" 2>/dev/null | awk '/^painted-ns/ {print $2; exit}')
  [[ -n "$end" ]] || { echo "no painted frame from $1" >&2; return 1; }
  echo $(((end - start) / 1000))
}

median_ms() {
  local -a times=()
  painted_ms "$@" >/dev/null # warms the file cache
  for ((i = 0; i < runs; i++)); do
    times+=("$(painted_ms "$@")")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.1f", m/1000}'
}

# Starts a program, waits for its "painted-ns" line, lets it idle for 3 s and echoes its VmRSS in MiB.
idle_rss_mib() {
  local out="$work/out.$$" pid rss=""
  : >"$out"
  "$@" >"$out" 2>/dev/null &
  pid=$!
  for ((t = 0; t < 600; t++)); do
    grep -q '^painted-ns' "$out" && break
    sleep 0.05
  done
  if grep -q '^painted-ns' "$out"; then
    sleep 3
    rss=$(awk '/^VmRSS:/ {printf "%.1f", $2/1024}' "/proc/$pid/status")
  fi
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [[ -n "$rss" ]] || { echo "no painted frame from $1" >&2; return 1; }
  echo "$rss"
}

measure() {
  local platform="$1"
  export QT_QPA_PLATFORM="$platform"
  local app_ms bare_ms app_rss bare_rss
  app_ms=$(KESTOVAR_PROBE_PAINT=Splash median_ms "$program")
  bare_ms=$(median_ms "$bare")
  echo "start to first painted frame, median of $runs runs ($platform):"
  echo "  splash of kestovar_zudevu_zeruvuru  ${app_ms} ms"
  echo "  bare window, same GL attribute      ${bare_ms} ms"
  echo "  ratio                               $(awk -v a="$app_ms" -v b="$bare_ms" 'BEGIN {printf "%.2f", a/b}') (target <= 1.3)"
  app_rss=$(KESTOVAR_PROBE_PAINT=DesktopLoginScreen idle_rss_mib "$program")
  bare_rss=$(idle_rss_mib "$bare")
  echo "resident memory at idle ($platform):"
  echo "  sign-in screen                      ${app_rss} MiB"
  echo "  bare window, same GL attribute      ${bare_rss} MiB"
  echo "  ratio                               $(awk -v a="$app_rss" -v b="$bare_rss" 'BEGIN {printf "%.2f", a/b}')"
}

if [[ "${1:-}" == "--x11-inner" ]]; then
  shift
  program="$1" bare="$2" runs="${3:-15}"
  measure xcb
  exit 0
fi

measure offscreen
if [[ -n "${DISPLAY:-}" ]]; then
  measure xcb
elif command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1920x1080x24" "$0" --x11-inner "$program" "$bare" "$runs"
else
  echo "X11: no display and no xvfb-run; skipped"
fi
