#!/usr/bin/env bash
# A reproducible scale run: scripts/scale.sh ROWS [SECONDS]
#
# Builds what it needs (orlo-tool, the stand-in client and the pictures), then runs
# `orlo-tool scale`: on a private Xvfb of its own it launches ROWS stand-in clients, logs them
# in with the real login command, runs a polling task on every row for SECONDS (default 30)
# and prints the login time (total, per row), Orlo's CPU share and peak RSS, searches per
# second per row, the reaction time p50/p99 and the latency of the console's GUI event loop
# (its main window runs offscreen in the tool beside the polling rows). It starts, counts
# and ends only its own processes: the tool ends its clients and its Xvfb on every way out,
# and this script forwards SIGINT/SIGTERM to the tool alone.
#
# Environment: ORLO_BUILD_DIR (default build/), ORLO_SCALE_RESULTS: a file to append the
# figures line to, with the machine's load (docs/performance.md plots such a file).
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 || ! $1 =~ ^[0-9]+$ || ( $# -eq 2 && ! ${2:-} =~ ^[0-9]+$ ) ]]; then
  echo "usage: scripts/scale.sh ROWS [SECONDS]" >&2
  exit 2
fi
rows=$1
seconds=${2:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORLO_BUILD_DIR:-$root/build}

if [[ ! -f $build/build.ninja && ! -f $build/Makefile ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target orlo-tool zhengtu.dat orlo_data >/dev/null

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
output=$(mktemp)
cleanup() { rm -f "$output"; }
trap cleanup EXIT

env -u DISPLAY "$build/bin/orlo-tool" scale --rows "$rows" --seconds "$seconds" >"$output" 2>&1 &
tool=$!
tail -f -n +1 --pid="$tool" "$output" &
trap 'kill -TERM "$tool" 2>/dev/null || true' INT TERM
status=0
wait "$tool" || status=$?
# A signal ends the first wait early; the tool still ends what it started.
while kill -0 "$tool" 2>/dev/null; do wait "$tool" || status=$?; done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

echo "machine: $(nproc) cores, load average before: $load_before, after: $load_after"
if [[ $status -eq 0 && -n ${ORLO_SCALE_RESULTS:-} ]]; then
  line=$(grep '^SCALE ' "$output" || true)
  [[ -n $line ]] && echo "$line seconds=$seconds load_before=${load_before%% *} load_after=${load_after%% *} date=$(date -u +%Y-%m-%dT%H:%MZ)" >>"$ORLO_SCALE_RESULTS"
fi
exit "$status"
