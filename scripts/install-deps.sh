#!/usr/bin/env bash
# Installs every Debian package Orlo needs to build, test and run.
# Safe to run again: packages already present are skipped by apt.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libqt6test6 qt6-translations-l10n
  xvfb xauth x11-utils libx11-dev libxext-dev libxtst-dev libxcomposite-dev libxdamage-dev libxfixes-dev
  openbox
  fonts-wqy-microhei
  libpng-dev
  # The fleet: the Redis broker (tests start their own) and its C client.
  redis-server libhiredis-dev
  libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev libopencv-dnn-dev
  # The Windows cross build and its tests under Wine (docs/windows.md).
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine wine64 zip
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
