#!/usr/bin/env bash
# Installs what is missing, builds Orlo and starts the console. On a machine with no display
# it runs the headless demo instead: the real login command against three stand-in clients on
# a private virtual display, leaving a screenshot in orlo-demo.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)"
if [ -z "${DISPLAY:-}" ]; then
  echo "No display: running the headless demo instead of the console" >&2
  echo "(orlo-tool demo --rows 3 logs in three stand-in clients on a private Xvfb)." >&2
  exec build/bin/orlo-tool demo --rows 3 --screenshot orlo-demo.png "$@"
fi
exec build/bin/orlo "$@"
