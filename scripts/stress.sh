#!/usr/bin/env bash
# Runs the tests that need an X server ROUNDS times (default 5) while a CPU hog keeps every
# core busy, then prints how often each test failed. A test that waits for a moment instead of
# a state fails here first. Not part of CI: run it before landing a new x11 test.
#   scripts/stress.sh [ROUNDS]
#   ORLO_BUILD_DIR=...   the build to test (default build; configured and built if needed)
#   STRESS_REGEX=...     only the x11 tests whose names match (ctest -R)
# Each round's ctest output, and the last frames that failed end-to-end tests save, go to
# <build>/stress/round-N/. Exits 0 only when every round passed.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-5}
if ! [[ "$rounds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/stress.sh [ROUNDS]   (ROUNDS a positive whole number, not '$rounds')" >&2
  exit 2
fi
build_dir=${ORLO_BUILD_DIR:-build}
cores=$(nproc)

bash scripts/install-deps.sh
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build_dir" --parallel "$cores"

# The hog: one busy loop per core, ended on every way out of this script.
hog=()
stop_hog() {
  for pid in "${hog[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${hog[@]}"; do wait "$pid" 2>/dev/null || true; done
  hog=()
}
trap stop_hog EXIT
trap 'exit 130' INT TERM
for ((i = 0; i < cores; i++)); do
  (while :; do :; done) &
  hog+=("$!")
done
echo "stress: ${#hog[@]} busy loops running; $rounds rounds of the x11 tests in $build_dir"

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
filter=()
if [ -n "${STRESS_REGEX:-}" ]; then filter=(-R "$STRESS_REGEX"); fi
out="$build_dir/stress"
rm -rf "$out"
declare -A failures=()
failed_rounds=0
for ((round = 1; round <= rounds; round++)); do
  dir="$out/round-$round"
  mkdir -p "$dir"
  start=$(date +%s)
  status=0
  ORLO_TEST_ARTIFACTS="$(realpath "$dir")" ctest --test-dir "$build_dir" -L x11 "${filter[@]}" \
    --output-on-failure --parallel "$cores" --timeout 300 >"$dir/ctest.log" 2>&1 || status=$?
  summary=$(grep -E "tests passed|No tests were found" "$dir/ctest.log" | tail -n 1 || true)
  echo "round $round: $summary ($(($(date +%s) - start)) s)"
  if [ "$status" -ne 0 ]; then
    failed_rounds=$((failed_rounds + 1))
    # ctest lists the failed tests as "N:NAME".
    list="$build_dir/Testing/Temporary/LastTestsFailed.log"
    if [ -f "$list" ]; then
      while IFS= read -r line; do
        name=${line#*:}
        echo "  failed: $name"
        failures["$name"]=$((${failures["$name"]:-0} + 1))
      done <"$list"
    else
      echo "  ctest exited $status without a list of failed tests; see $dir/ctest.log"
    fi
  fi
done

stop_hog
echo
if [ "$failed_rounds" -eq 0 ]; then
  echo "stress: all $rounds rounds passed"
  exit 0
fi
echo "stress: $failed_rounds of $rounds rounds failed; failures per test:"
for name in "${!failures[@]}"; do
  echo "  ${failures[$name]}/$rounds  $name"
done | sort -k2
exit 1
