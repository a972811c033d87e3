#!/usr/bin/env bash
# Resident memory of the desktop dashboard at idle beside a bare Qt window's, in the same run: the
# sample student signed in against the sample backend (a private session bus with a throw-away unlocked
# keyring, a throw-away HOME), the program shown until the dashboard page has painted, then left idle.
# Runs the two in turns and prints each run's VmRSS and the medians, with the load average, then where
# the dashboard's last run held its memory: anonymous and file-backed, and the largest mappings.
# Usage: dashboard_rss.sh <build folder> [runs] [idle seconds]   (BENCH_BARE: another bare window program)
set -euo pipefail

build="$(realpath "$1")"
runs="${2:-3}"
idle="${3:-5}"
program="$build/kestovar_zudevu_zeruvuru"
bare="${BENCH_BARE:-$build/bench/bench_minimal_window}"
sign_in="$build/kestovar_sample_sign_in"
backend="$build/kestovar_sample_backend"
[[ -x "$sign_in" ]] || sign_in="$(find "$build" -name kestovar_sample_sign_in -type f -perm -u+x | head -n 1)"
[[ -x "$backend" ]] || backend="$(find "$build" -name kestovar_sample_backend -type f -perm -u+x | head -n 1)"

if [[ -z "${KESTOVAR_RSS_INNER:-}" ]]; then
  source "$(dirname "${BASH_SOURCE[0]}")/sample_session.sh"
  work=$(mktemp -d)
  trap 'kill -TERM "${backend_pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT
  start_sample_backend "$backend" "$work"
  export KESTOVAR_RSS_INNER=1
  in_keyring_session "$0" "$build" "$runs" "$idle"
  exit $?
fi

"$sign_in" >/dev/null 2>&1 || { echo "sample sign-in failed" >&2; exit 1; }
out=$(mktemp)
map=$(mktemp)

# Starts a program, waits for its "painted-ns" line, lets it idle and echoes its VmRSS in MiB.
idle_rss_mib() {
  local pid rss=""
  : >"$out"
  "$@" >"$out" 2>/dev/null &
  pid=$!
  for ((t = 0; t < 600; t++)); do
    grep -q '^painted-ns' "$out" && break
    sleep 0.05
  done
  if grep -q '^painted-ns' "$out"; then
    sleep "$idle"
    rss=$(awk '/^VmRSS:/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status")
    if [[ -n "${KEEP_MAP:-}" ]]; then
      awk '/^RssAnon:|^RssFile:/ {printf "%s %.1f MiB; ", $1, $2 / 1024} END {print ""}' "/proc/$pid/status" >"$map"
      awk '/^[0-9a-f]+-[0-9a-f]+ / {name = ($6 == "" ? "[anonymous]" : $6)} /^Rss:/ {rss[name] += $2}
        END {for (n in rss) printf "%d %s\n", rss[n], n}' "/proc/$pid/smaps" | sort -rn | head -n 12 >>"$map"
    fi
  fi
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [[ -n "$rss" ]] || { echo "no painted frame from $1" >&2; return 1; }
  echo "$rss"
}

median() { sort -n | awk '{a[NR] = $1} END {printf "%.1f", (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

app=() baseline=()
for ((i = 0; i < runs; i++)); do
  app+=("$(KEEP_MAP=1 KESTOVAR_PROBE_PAINT=DesktopDashboardPage idle_rss_mib "$program")")
  baseline+=("$(idle_rss_mib "$bare")")
done
app_m=$(printf '%s\n' "${app[@]}" | median)
bare_m=$(printf '%s\n' "${baseline[@]}" | median)
echo "resident memory at idle after ${idle} s ($QT_QPA_PLATFORM, $runs runs each in turns, load average $(cut -d' ' -f1-3 /proc/loadavg)):"
echo "  dashboard, signed in     ${app[*]} MiB, median $app_m"
echo "  bare window              ${baseline[*]} MiB, median $bare_m"
echo "  dashboard above the bare window: $(awk -v a="$app_m" -v b="$bare_m" 'BEGIN {printf "%.1f", a - b}') MiB (budget 40)"
echo "  where the dashboard's memory was (last run): $(head -n 1 "$map")"
tail -n +2 "$map" | awk '{printf "    %7.1f MiB  %s\n", $1 / 1024, $2}'
rm -f "$out" "$map"
