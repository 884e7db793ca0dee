#!/usr/bin/env bash
# Installs what is missing, builds Orlo and runs the whole test suite.
#   ORLO_SANITIZE=1 scripts/test.sh        AddressSanitizer + UndefinedBehaviorSanitizer, whole suite
#   ORLO_SANITIZE=thread scripts/test.sh   ThreadSanitizer: the core, login, task and fleet tests
#                                          (threads and cancellation; Qt and Xlib are not
#                                          instrumented, so no console test)
#   ORLO_BUILD_DIR=...                     where to build (default build, build-asan or build-tsan)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

sanitize=${ORLO_SANITIZE:-0}
tests=()
case "$sanitize" in
  0 | "")
    build_dir=${ORLO_BUILD_DIR:-build}
    extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
    ;;
  1 | address)
    build_dir=${ORLO_BUILD_DIR:-build-asan}
    extra=(-DORLO_SANITIZE=address -DCMAKE_BUILD_TYPE=Debug)
    ;;
  thread)
    build_dir=${ORLO_BUILD_DIR:-build-tsan}
    extra=(-DORLO_SANITIZE=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLO_BUILD_BENCH=OFF)
    tests=(-L '^(core|core_io|login|recognition|tasks|fleet)$' -LE '^console$')
    export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1}
    ;;
  *)
    echo "ORLO_SANITIZE is 1 (address), thread or unset, not '$sanitize'" >&2
    exit 2
    ;;
esac

cmake -S . -B "$build_dir" -G Ninja "${extra[@]}"
cmake --build "$build_dir" --parallel "$(nproc)"

# Tests that need a display start their own Xvfb; GUI tests use the offscreen platform.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" --timeout 300 "${tests[@]}"
