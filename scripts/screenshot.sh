#!/usr/bin/env bash
# Renders the console under Xvfb with the CJK font WenQuanYi Micro Hei and saves
# docs/console.png (a few demo accounts imported, so the table shows rows).
#   ORLO_BUILD_DIR=...   where to build (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# Only what the picture needs, without recommends: a recommended fallback CJK font would
# hide a missing one.
packages=(xvfb xauth fonts-wqy-microhei fontconfig)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
if ! fc-list :lang=zh family | grep -q "WenQuanYi Micro Hei"; then
  echo "screenshot: the font WenQuanYi Micro Hei is not installed; Chinese would show as boxes" >&2
  exit 1
fi

build_dir=${ORLO_BUILD_DIR:-build}
if [ ! -x "$build_dir/bin/orlo" ]; then
  bash scripts/install-deps.sh
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build_dir" --target orlo

demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT
for i in 01 02 03 04 05 06 07 08; do printf 'demo%s=secret%s\r\n' "$i" "$i"; done >"$demo/accounts.txt"
printf '%s' "$demo/accounts.txt" >"$demo/账密.ini"
printf '%s' "/opt/zhengtu/zhengtu.dat" >"$demo/游戏.ini"
printf '%s' "征途" | iconv -f UTF-8 -t GBK >"$demo/角色取名.ini"

mkdir -p docs
(cd "$demo" && QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
  "$root/$build_dir/bin/orlo" --import --screenshot "$root/docs/console.png")
echo "saved docs/console.png"
