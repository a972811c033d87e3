#!/usr/bin/env bash
# Start-up of the program beside a bare Qt window program that sets the same GL attribute (shared GL
# contexts): from process start to the splash's first painted frame, and to the bare window's first
# painted frame, both offscreen and under X11 (the display in DISPLAY, else Xvfb through xvfb-run).
# The programs run in turns, so a change of the machine's load weighs on all alike. Prints the medians
# and their ratio, then the resident memory at idle on the sign-in screen beside the bare window's at
# idle. For scale it also times the bare window showing one line of text (its --text), since the empty
# window never starts the font system that any screen with words pays for. With bench_page_touch beside
# the bare program, it also counts the page faults of each start and times a first touch of a page here:
# under some hypervisors that costs ten times what it does on bare hardware, and weighs on the ratio.
# Usage: bench_startup.sh <program> <bare program> [runs]   (KESTOVAR_BENCH_PLATFORMS="offscreen xcb")
set -euo pipefail

if [[ "${1:-}" == "--x11-inner" ]]; then
  shift
  inner=1
else
  inner=0
fi
program="$(realpath "$1")"
bare="$(realpath "$2")"
page_touch="$(dirname "$bare")/bench_page_touch"
runs="${3:-15}"
platforms="${KESTOVAR_BENCH_PLATFORMS:-offscreen xcb}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A fresh user: no stored sign-in, so the splash leads to the sign-in screen; no backend to reach.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export KESTOVAR_API_BASE="http://127.0.0.1:9"
export QT_LOGGING_RULES="*.debug=false"
export QTWEBENGINE_DISABLE_SANDBOX=1

# Runs a program until it prints "painted-ns"; echoes the microseconds from its start to each time
# line it printed, as "<label> <us>" lines.
time_lines() {
  local start out
  start=$(date +%s%N)
  out=$(KESTOVAR_EXIT_AFTER_FIRST_FRAME=1 timeout 60 "$@" 2>/dev/null || true)
  grep -q '^painted-ns ' <<<"$out" || { echo "no painted frame from $1" >&2; return 1; }
  awk -v start="$start" '$1 ~ /-ns$/ {printf "%s %d\n", $1, ($2 - start) / 1000}' <<<"$out"
}

# Median of the numbers on stdin; fails when there are none.
median() {
  sort -n | awk '{a[NR] = $1} END {if (NR == 0) exit 1; m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf((m == int(m)) ? "%d\n" : "%.1f\n", m)}'
}

# Median of the numbers on stdin, in milliseconds from microseconds.
median_ms() {
  median | awk '{printf "%.1f", $1 / 1000}'
}

# Starts a program, waits for its "painted-ns" line, lets it idle for 3 s and echoes its VmRSS in MiB.
idle_rss_mib() {
  local out="$work/rss.out" pid rss=""
  : >"$out"
  "$@" >"$out" 2>/dev/null &
  pid=$!
  for ((t = 0; t < 600; t++)); do
    grep -q '^painted-ns' "$out" && break
    sleep 0.05
  done
  if grep -q '^painted-ns' "$out"; then
    sleep 3
    rss=$(awk '/^VmRSS:/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status")
  fi
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [[ -n "$rss" ]] || { echo "no painted frame from $1" >&2; return 1; }
  echo "$rss"
}

# Median of the "minor-faults" counts of a few runs of a program to its first frame and exit.
median_faults() {
  local i
  for ((i = 0; i < 5; i++)); do
    KESTOVAR_EXIT_AFTER_FIRST_FRAME=1 timeout 60 "$page_touch" --run "$@" 2>/dev/null | awk '$1 == "minor-faults" {print $2}'
  done | median
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

measure() {
  local platform="$1"
  export QT_QPA_PLATFORM="$platform"
  local app_log="$work/app.$platform" bare_log="$work/bare.$platform" text_log="$work/text.$platform"
  : >"$app_log"
  : >"$bare_log"
  : >"$text_log"
  # One untimed run of each fills the file cache.
  KESTOVAR_PROBE_PAINT=Splash time_lines "$program" >/dev/null
  time_lines "$bare" >/dev/null
  for ((i = 0; i < runs; i++)); do
    KESTOVAR_PROBE_PAINT=Splash time_lines "$program" >>"$app_log"
    time_lines "$bare" >>"$bare_log"
    time_lines "$bare" --text >>"$text_log"
  done
  local app_ms window_ms bare_ms text_ms
  app_ms=$(awk '$1 == "painted-ns" {print $2}' "$app_log" | median_ms)
  window_ms=$(awk '$1 == "window-painted-ns" {print $2}' "$app_log" | median_ms || echo "?")
  bare_ms=$(awk '$1 == "painted-ns" {print $2}' "$bare_log" | median_ms)
  text_ms=$(awk '$1 == "painted-ns" {print $2}' "$text_log" | median_ms)
  echo "start to first painted frame, median of $runs runs each, in turns ($platform, load average $(cut -d' ' -f1-3 /proc/loadavg)):"
  echo "  splash of kestovar_zudevu_zeruvuru  ${app_ms} ms  (its window's first frame: ${window_ms} ms)"
  echo "  bare window, same GL attribute      ${bare_ms} ms"
  echo "  ratio                               $(ratio "$app_ms" "$bare_ms") (target <= 1.3)"
  echo "  for scale: bare window with a line  ${text_ms} ms  (the splash against it: $(ratio "$app_ms" "$text_ms"))"
  if [[ -x "$page_touch" ]]; then
    local app_faults bare_faults text_faults us_per_page
    app_faults=$(KESTOVAR_PROBE_PAINT=Splash median_faults "$program")
    bare_faults=$(median_faults "$bare")
    text_faults=$(median_faults "$bare" --text)
    us_per_page=$("$page_touch" --calibrate | awk '{print $2}')
    echo "page faults, start to exit after the first frame, median of 5 runs ($platform):"
    echo "  kestovar_zudevu_zeruvuru            ${app_faults}"
    echo "  bare window, same GL attribute      ${bare_faults}"
    echo "  bare window with a line             ${text_faults}"
    echo "  first touch of a fresh page here    ${us_per_page} us; the program's $((app_faults - bare_faults)) extra faults" \
      "cost at most $(awk -v n=$((app_faults - bare_faults)) -v us="$us_per_page" 'BEGIN {printf "%.1f", n * us / 1000}') ms of its lead"
  fi
  local app_rss bare_rss
  app_rss=$(KESTOVAR_PROBE_PAINT=DesktopLoginScreen idle_rss_mib "$program")
  bare_rss=$(idle_rss_mib "$bare")
  echo "resident memory at idle ($platform):"
  echo "  sign-in screen                      ${app_rss} MiB"
  echo "  bare window, same GL attribute      ${bare_rss} MiB"
  echo "  ratio                               $(ratio "$app_rss" "$bare_rss")"
}

if ((inner)); then
  measure xcb
  exit 0
fi

for platform in $platforms; do
  case "$platform" in
  xcb)
    if [[ -n "${DISPLAY:-}" ]]; then
      measure xcb
    elif command -v xvfb-run >/dev/null; then
      xvfb-run -a -s "-screen 0 1920x1080x24" "$0" --x11-inner "$program" "$bare" "$runs"
    else
      echo "X11: no display and no xvfb-run; skipped"
    fi
    ;;
  offscreen)
    # Without a display: with one, the offscreen platform makes its GL contexts through it (GLX).
    (
      unset DISPLAY WAYLAND_DISPLAY
      measure offscreen
    )
    ;;
  *) measure "$platform" ;;
  esac
done
