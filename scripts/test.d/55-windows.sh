#!/usr/bin/env bash
# Windows tests: Velmorin and its tests cross-built with mingw-w64 (./scripts/build-windows
# into build-windows/) and run under Wine, in a Wine prefix of its own made fresh in a
# temporary folder and removed at the end with its wineserver. Wine's services are started
# before ctest with every standard stream away from the terminal: started by the first test
# instead, they would inherit ctest's pipes and keep it waiting. Programs that show windows
# get Wine's null display driver, so no display is needed.
#
# VELMORIN_WINDOWS_TEST_FOLDERS (";"-separated) names the test folders built and run; by
# default every folder that builds for Windows (support holds the Linux tests' helpers). The
# tray icon's own test needs a notification area, which the null display driver has not: it
# skips here.
set -euo pipefail
source "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/lib.sh"

FOLDERS="${VELMORIN_WINDOWS_TEST_FOLDERS:-model;store;settings;platform;scheduler;app;copier;bridge;shell;updater;tray}"

ensure_packages "$ROOT"/scripts/deps/optional/windows.txt
log "55-windows: cross build (test folders: $FOLDERS)"
"$ROOT"/scripts/build-windows -DVELMORIN_TESTS=ON "-DVELMORIN_WINDOWS_TEST_FOLDERS=$FOLDERS"

WINE_TMP="$(mktemp -d)"
export WINEPREFIX="$WINE_TMP/wine" WINEDEBUG=-all
# No Mono or Gecko install offered (the tests need neither), and no desktop entries made.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() {
  wineserver -k >/dev/null 2>&1 </dev/null || true
  wineserver -w >/dev/null 2>&1 </dev/null || true
  rm -rf "$WINE_TMP"
}
trap cleanup EXIT

log "55-windows: starting Wine in $WINEPREFIX"
mkdir -p "$WINEPREFIX"  # wineserver starts only in an existing prefix folder
wineserver -p >/dev/null 2>&1 </dev/null
wine wineboot -i >/dev/null 2>&1 </dev/null
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 </dev/null

log "55-windows: tests under Wine"
ctest --test-dir "$ROOT/build-windows" -j "$JOBS" --no-tests=error --timeout 120 \
  --output-on-failure </dev/null

# The real program under Wine, driven from Linux over its bridge (a test of the Linux build).
log "55-windows: velmorin.exe under Wine"
VELMORIN_WINDOWS_EXE="$ROOT/build-windows/src/velmorin.exe" \
  ctest --test-dir "$BUILD_DIR" --no-tests=error --timeout 300 --output-on-failure -L wine </dev/null
log "55-windows: done in ${SECONDS}s"
