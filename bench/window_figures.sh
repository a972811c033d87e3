#!/usr/bin/env bash
# Prints the window-smoothness figures in one go, from a Release build with the benches:
#   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTOVAR_BUILD_BENCH=ON
#   cmake --build build-rel --target bench_pdf bench_ui bench_download bench_phone
#   bench/window_figures.sh build-rel
# bench_pdf; bench_ui (a) sign-in to dashboard without and with the accessibility bridge, and with the
# bridge and a screen reader polling the window over the accessibility bus, each run BENCH_UI_A_RUNS
# times (21 by default) in a process of its own, with the median and every figure; bench_ui (b) the
# long My Courses list; bench_phone (the phone home, My Purchase and the notification list), run
# BENCH_PHONE_RUNS times (3 by default), as its wall figures vary from run to run; bench_download
# against curl + sync. (a) needs a window system:
# with no DISPLAY the script runs it under xvfb-run. KESTOVAR_A11Y_READER=1 adds a listener for a
# screen reader's events during (a) (see ui/a11y_session.sh). The load average is printed before each.
set -u
build="${1:-build-rel}"
bench="$build/bench"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
runs="${BENCH_UI_A_RUNS:-21}"
for program in bench_pdf bench_ui bench_download bench_phone; do
  if [[ ! -x "$bench/$program" ]]; then
    echo "$bench/$program is missing: build it first (see the top of this script)" >&2
    exit 1
  fi
done

load() { echo "--- $1 (load average: $(cut -d' ' -f1-3 /proc/loadavg))"; }

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "none" }'; }

# One figure of (a): the longest gap of a run, with or without the bridge.
dashboard_gap() {
  local bridge=$1
  local -a environment=(env -u QT_LINUX_ACCESSIBILITY_ALWAYS_ON QT_QPA_PLATFORM=xcb)
  [[ $bridge == on ]] && environment+=(QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1)
  "${environment[@]}" "$here/ui/a11y_session.sh" "$bench/bench_ui" a-alone 2>/dev/null \
    | sed -n 's/.*longest GUI-thread gap \([0-9]*\) ms.*/\1/p'
}

# One run with a polling reader: the longest gap and the reader's longest answer, "gap answer".
reader_run() {
  env -u QT_LINUX_ACCESSIBILITY_ALWAYS_ON QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    "$here/ui/a11y_session.sh" "$bench/bench_ui" a-reader 2>/dev/null \
    | sed -n -e 's/.*longest GUI-thread gap \([0-9]*\) ms.*/\1/p' -e 's/.*longest answer \([0-9.]*\) ms.*/\1/p' \
    | tr '\n' ' '
}

dashboard() {
  local bridge gaps gap i answers pair
  for bridge in off on; do
    gaps=""
    # Taking turns would mix the two in one figure; each way runs on its own, one process per run.
    for ((i = 0; i < runs; ++i)); do
      gap=$(dashboard_gap "$bridge")
      gaps="$gaps ${gap:-failed}"
    done
    echo "(a) sign-in -> dashboard, accessibility bridge $bridge: median longest gap" \
      "$(tr ' ' '\n' <<<"$gaps" | grep -E '^[0-9]+$' | median) ms over $runs runs (target <= 50):$gaps"
  done
  gaps=""
  answers=""
  for ((i = 0; i < runs; ++i)); do
    read -r gap answer <<<"$(reader_run)"
    gaps="$gaps ${gap:-failed}"
    answers="$answers ${answer:-failed}"
  done
  echo "(a) sign-in -> dashboard, bridge on, a reader polling: median longest gap" \
    "$(tr ' ' '\n' <<<"$gaps" | grep -E '^[0-9]+$' | median) ms; median longest answer to the reader" \
    "$(tr ' ' '\n' <<<"$answers" | grep -E '^[0-9.]+$' | median) ms over $runs runs (target <= 50):$answers"
}

# Under xvfb-run the script runs again for (a) alone: xvfb-run is a POSIX shell script, whose shell drops
# exported bash functions.
if [[ ${WINDOW_FIGURES_DASHBOARD_ONLY:-} == 1 ]]; then
  dashboard
  exit 0
fi

load "bench_pdf"
(cd "$bench" && ./bench_pdf)
load "bench_ui (a), $runs runs each way"
if [[ -n "${DISPLAY:-}" ]]; then
  dashboard
else
  WINDOW_FIGURES_DASHBOARD_ONLY=1 xvfb-run -a -s "-screen 0 1920x1080x24" bash "${BASH_SOURCE[0]}" "$build"
fi
load "bench_ui (b)"
(cd "$bench" && env -u QT_QPA_PLATFORM ./bench_ui b)
load "bench_ui (b) first page alone"
(cd "$bench" && env -u QT_QPA_PLATFORM ./bench_ui b-first)
phone_runs="${BENCH_PHONE_RUNS:-3}"
for ((run = 1; run <= phone_runs; ++run)); do
  load "bench_phone, run $run of $phone_runs"
  (cd "$bench" && QT_QPA_PLATFORM=offscreen ./bench_phone 2>/dev/null | grep '^(')
done
load "bench_download"
(cd "$bench" && QT_QPA_PLATFORM=offscreen ./bench_download)
load "done"
