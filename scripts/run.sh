#!/usr/bin/env bash
# Installs what is missing, builds Orlo and starts the console.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Orlo is built (build/bin/orlo), but there is no display to show the console on." >&2
  echo "Run this from a desktop session (DISPLAY set), or see docs/console.png for what it looks like;" >&2
  echo "scripts/screenshot.sh renders it under Xvfb." >&2
  exit 1
fi
exec build/bin/orlo "$@"
