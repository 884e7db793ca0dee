#!/usr/bin/env bash
# Runs the Windows test programs of a cross build under Wine, in a Wine prefix of its own that
# it makes with wineboot and ends with its wineserver, so it runs beside a live Orlo, another
# suite or an operator's own prefix without touching them.
#   tests/win32/run_wine_suite.sh CROSS_BUILD_DIR [JOBS]
# Exit 77 (ctest: skipped) when Wine or the cross-built tests are missing, saying which.
set -uo pipefail

build=${1:?usage: run_wine_suite.sh CROSS_BUILD_DIR [JOBS]}
jobs=${2:-1}
for tool in wine wineboot wineserver; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: no $tool on PATH (scripts/install-deps.sh installs Wine)"
    exit 77
  fi
done
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "skipped: no cross-built tests in $build (the mingw-w64 cross build is off or failed)"
  exit 77
fi

prefix=$(mktemp -d "${TMPDIR:-/tmp}/orlo-wine-tests.XXXXXX")
export WINEPREFIX=$prefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer in a fresh prefix
unset DISPLAY WAYLAND_DISPLAY                # unit tests open no window: show nothing anywhere
end() {
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  rm -rf "$prefix"
}
trap end EXIT
trap 'exit 130' INT TERM

# The server and the prefix's helper processes start here, away from ctest's output pipes: a
# helper that inherited a test's pipe would keep that test "running" until the server ends.
started=$SECONDS
wineserver -p >/dev/null 2>&1 </dev/null
if ! wineboot -i >/dev/null 2>&1 </dev/null; then
  echo "wineboot could not make the prefix $prefix" >&2
  exit 1
fi
# Wine's null display driver: the window tests make windows without an X server. The prefix's
# processes read it when they start, so they are started again.
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 </dev/null
wineserver -k >/dev/null 2>&1
wineserver -w >/dev/null 2>&1
wineserver -p >/dev/null 2>&1 </dev/null
wineboot >/dev/null 2>&1 </dev/null
echo "Wine prefix $prefix ready in $((SECONDS - started)) s"
ctest --test-dir "$build" --output-on-failure --timeout 600 -j "$jobs" -L win32
