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
# skips in the main run and runs after it in a Wine desktop on a virtual display.
set -euo pipefail
source "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/lib.sh"

# The Linux build whose Wine-labelled tests drive velmorin.exe at the end.
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
FOLDERS="${VELMORIN_WINDOWS_TEST_FOLDERS:-base;model;store;settings;platform;scheduler;app;copier;bridge;shell;updater;tray}"

ensure_packages "$ROOT"/scripts/deps/optional/windows.txt
log "55-windows: cross build (test folders: $FOLDERS)"
"$ROOT"/scripts/build-windows -DVELMORIN_TESTS=ON "-DVELMORIN_WINDOWS_TEST_FOLDERS=$FOLDERS"

log "55-windows: starting Wine"
start_wine_prefix

# A source folder holding names that differ only in letter case, as a Linux share or a
# case-sensitive folder offers them: a Windows program cannot make such a pair itself.
mkdir -p "$WINE_TMP/case-twins"
printf upper >"$WINE_TMP/case-twins/A.txt"
printf lower >"$WINE_TMP/case-twins/a.txt"
export VELMORIN_CASE_TWINS="Z:${WINE_TMP//\//\\}\\case-twins"

log "55-windows: tests under Wine"
# A failed test is run once more on its own, and its first output is printed again at the
# end, where a shortened log still shows it; the step fails either way. A failure that does
# not come back is a fault of its own to find (an order, a timing, the prefix), not noise.
if ! ctest --test-dir "$ROOT/build-windows" -j "$JOBS" --no-tests=error --timeout 120 \
  --output-on-failure --output-log "$WINE_TMP/ctest.log" </dev/null; then
  log "55-windows: running the failed tests once more"
  # Each failed test's own output, up to the next test's line.
  failed_first="$(awk '/\*\*\*(Failed|Exception|Timeout)/ {keep = 1; print; next}
    /^ *Start [0-9]+:|^ *[0-9]+\/[0-9]+ Test/ {keep = 0} keep' "$WINE_TMP/ctest.log" |
    tail -n 80)"
  if ctest --test-dir "$ROOT/build-windows" --rerun-failed --timeout 120 --output-on-failure \
    </dev/null; then
    echo "55-windows: these tests failed under Wine, then passed when run alone:" >&2
  else
    echo "55-windows: these tests failed under Wine twice:" >&2
  fi
  echo "$failed_first" >&2
  exit 1
fi

# The tray icon's own test needs a notification area: the taskbar of a Wine desktop on a
# virtual display, with Wine's X11 driver. It must pass there, not skip (run when the shell's
# tests are built: a narrowed VELMORIN_WINDOWS_TEST_FOLDERS may leave them out).
TRAY_TESTS="$ROOT/build-windows/tests/shell/shell_windows_tests.exe"
if command -v Xvfb >/dev/null && [[ ";$FOLDERS;" == *";shell;"* ]]; then
  log "55-windows: the tray icon in a Wine desktop's notification area"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WINE_TMP/display" \
    >"$WINE_TMP/xvfb.log" 2>&1 </dev/null &
  xvfb_pid=$!
  wait_until test -s "$WINE_TMP/display" || { cat "$WINE_TMP/xvfb.log" >&2; exit 1; }
  wine reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f >/dev/null 2>&1 </dev/null
  DISPLAY=":$(cat "$WINE_TMP/display")" wine explorer /desktop=velmorin,1024x768 \
    "$TRAY_TESTS" \
    --gtest_filter='NotifyIcon.TheTrayAddsChangesAndRemovesTheIcon' \
    "--gtest_output=xml:Z:$WINE_TMP/tray.xml" >"$WINE_TMP/tray.log" 2>&1 </dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  if ! grep -q 'tests="1" failures="0" disabled="0" skipped="0"' "$WINE_TMP/tray.xml" 2>/dev/null; then
    echo "55-windows: the tray icon test did not pass in a Wine desktop:" >&2
    cat "$WINE_TMP/tray.log" >&2
    exit 1
  fi
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 </dev/null
fi

# The real program under Wine, driven from Linux over its bridge (a test of the Linux build).
log "55-windows: velmorin.exe under Wine"
VELMORIN_WINDOWS_EXE="$ROOT/build-windows/src/velmorin.exe" \
  ctest --test-dir "$BUILD_DIR" --no-tests=error --timeout 300 --output-on-failure -L wine </dev/null
log "55-windows: done in ${SECONDS}s"
