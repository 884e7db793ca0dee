#!/usr/bin/env bash
# Builds the Windows programs with mingw-w64 and packs them with the data folder into a zip:
#   dist/orlo-windows.zip
#     orlo-windows/orlo-tool.exe    the command line, demo included (no console, no object detection)
#     orlo-windows/zhengtu.dat      the Win32 stand-in client
#     orlo-windows/...              the data folder: pictures, zk.txt, the sample account file
#     orlo-windows/README.txt       what is in it and how to run it
# The native build (ORLO_BUILD_DIR, default build) cross-builds the programs into its
# bin/win32 and writes the data folder into its bin; this script builds just those targets.
#   ORLO_BUILD_DIR=...   the native build folder      ORLO_JOBS=N   parallel jobs (default 2)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${ORLO_BUILD_DIR:-build}
jobs=${ORLO_JOBS:-2}
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  echo "build-windows: no mingw-w64 cross compiler (g++-mingw-w64-x86-64-posix; scripts/install-deps.sh)" >&2
  exit 2
fi

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLO_WIN32_STANDIN=ON >/dev/null
cmake --build "$build_dir" --parallel "$jobs" --target orlo_win32 orlo_data

bin=$build_dir/bin
stage=dist/orlo-windows
rm -rf "$stage" dist/orlo-windows.zip
mkdir -p "$stage"
cp "$bin/win32/orlo-tool.exe" "$bin/win32/zhengtu.dat" "$stage/"
# The data folder: everything the native build put beside its programs that is not a program
# of its own (executables, test helpers) nor a build product of another kind.
(
  cd "$bin"
  find . -mindepth 1 -maxdepth 1 ! -name win32 -print0 | while IFS= read -r -d '' entry; do
    if [ -d "$entry" ] || { [ -f "$entry" ] && [ ! -x "$entry" ]; }; then
      cp -r "$entry" "../../$stage/"
    fi
  done
)
version=$(git describe --always --dirty 2>/dev/null || echo unknown)
cat >"$stage/README.txt" <<README
Orlo for Windows ($version)

orlo-tool.exe   Orlo's command line: account files (accounts), picture and text searches on a
                screenshot (findpic, findstr), the glyph dictionary (dict-add), the picture
                names of the tasks (pictures), the placeholder data folder (make-data), a
                screenshot of the desktop (screenshot), and the login without the console
                against the stand-in beside it: "orlo-tool.exe demo --rows 3" launches three
                stand-in clients, logs each in and ends them (every row then reads 游戏已登录).
                Run "orlo-tool.exe --help". The console, "orlo-tool scale" and object
                detection are not in this build: build them with a Qt 6 kit and OpenCV
                (docs/windows.md in the source tree).
zhengtu.dat     The stand-in game client Orlo is tested against (a Win32 program).
*.bmp, zk.txt   The data folder: pictures the tasks search for and the glyph dictionary.
                The program's own folder is its data folder: keep them beside the programs.
sample-accounts.txt
                An account file to import (one "account=password" per line).

Every program is linked statically: no DLLs are needed. Windows 10 or later, 64-bit.
README
# A zip with UTF-8 file names (flagged as such, so Windows shows the Chinese names).
python3 - "$stage" dist/orlo-windows.zip <<'PY'
import os, sys, zipfile
stage, out = sys.argv[1], sys.argv[2]
root = os.path.dirname(stage)
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    for folder, _, files in os.walk(stage):
        for f in sorted(files):
            path = os.path.join(folder, f)
            z.write(path, os.path.relpath(path, root))
with zipfile.ZipFile(out) as z:
    names = z.namelist()
for needed in ("orlo-windows/orlo-tool.exe", "orlo-windows/zhengtu.dat", "orlo-windows/zk.txt",
               "orlo-windows/README.txt"):
    if needed not in names:
        sys.exit(f"build-windows: {needed} is missing from {out}")
print(f"{out}: {len(names)} files, {os.path.getsize(out) // 1024} KB")
PY
