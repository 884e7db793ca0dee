#!/usr/bin/env bash
# Renders the console under a real Xvfb with the CJK font WenQuanYi Micro Hei after a real login
# of three accounts on bundled stand-in clients (on that display), and saves docs/console.png at
# the first window size (the log's tab below the table) and docs/console-1600x900.png at
# 1600 x 900 (the inspector's tab), row 2 selected so that the inspector shows its searches and
# frame; and docs/template-kit.png, the template kit over that
# frame.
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
cmake --build "$build_dir" --target orlo zhengtu.dat orlo_data

demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT
for i in 1 2 3; do printf 'player%s=Secret-%s9\r\n' "$i" "$i"; done >"$demo/accounts.txt"
printf '%s' "$demo/accounts.txt" >"$demo/账密.ini"
printf '%s' "$root/$build_dir/bin/zhengtu.dat" >"$demo/游戏.ini"
printf '%s' "征途" | iconv -f UTF-8 -t GBK >"$demo/角色取名.ini"

mkdir -p docs
# Each run logs in anew (the clients end with the console's display); the layout file is
# removed so that each picture starts from the first layout at its size.
shoot() {  # FILE [orlo options...]
  local file=$1
  shift
  rm -f "$demo/界面.ini"
  # The launch clicks the clients' launchers on the desktop: the console stands clear of them.
  (cd "$demo" && QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 2600x1000x24" \
    "$root/$build_dir/bin/orlo" --import --login --select-row 2 --pos 1300,40 --screenshot-delay 60000 \
    --screenshot "$root/docs/$file" "$@")
  echo "saved docs/$file"
}
shoot console.png
shoot console-1600x900.png --size 1600x900 --show-inspector
# The template kit over row 2's frame, a picture that is on it tried (nothing is saved).
shoot template-kit.png --template-kit
