#!/usr/bin/env bash
# Installs what is missing, builds Orlo and runs the whole test suite.
#   ORLO_SANITIZE=1 scripts/test.sh   builds with AddressSanitizer + UndefinedBehaviorSanitizer
#   ORLO_BUILD_DIR=...                where to build (default build, or build-asan when sanitizing)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

sanitize=${ORLO_SANITIZE:-0}
if [ "$sanitize" = 1 ]; then
  build_dir=${ORLO_BUILD_DIR:-build-asan}
  extra=(-DORLO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
else
  build_dir=${ORLO_BUILD_DIR:-build}
  extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi

cmake -S . -B "$build_dir" -G Ninja "${extra[@]}"
cmake --build "$build_dir" --parallel "$(nproc)"

# Tests that need a display start their own Xvfb; GUI tests use the offscreen platform.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" --timeout 300
