#!/usr/bin/env bash
# Desktop tests: the GTK window with the real application, its tray backend and its
# dialogs, on a virtual display (Xvfb) with a small window manager (openbox), driven by
# xdotool. Every folder the program or GTK would write to is a temporary one, and the
# tests run in a network namespace with only loopback when one can be made. Skipped, with
# a message, only when the virtual display cannot start.
set -euo pipefail
source "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/lib.sh"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
TESTS="$BUILD_DIR/tests/shell/desktop"

if [ ! -x "$TESTS/shell_desktop_window_tests" ]; then
  echo "60-desktop: no desktop tests in $BUILD_DIR (was the desktop shell built? see scripts/deps/desktop.txt)" >&2
  exit 1
fi

if [ -z "${VELMORIN_DESKTOP_NETNS:-}" ] && unshare --net true 2>/dev/null; then
  exec unshare --net -- env VELMORIN_DESKTOP_NETNS=1 bash -c 'ip link set lo up && exec bash "$0"' "$0"
fi
[ -n "${VELMORIN_DESKTOP_NETNS:-}" ] || echo "60-desktop: cannot make a network namespace here; running without one" >&2

WORK="$(mktemp -d)"
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
mkdir -p "$WORK/home" "$WORK/config" "$WORK/cache" "$WORK/data" "$WORK/tmp" "$WORK/runtime"
chmod 700 "$WORK/runtime"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache" \
  XDG_DATA_HOME="$WORK/data" TMPDIR="$WORK/tmp" XDG_RUNTIME_DIR="$WORK/runtime"
# No accessibility bus or session bus to look for, settings kept in memory; English GTK
# texts, whatever the host.
export NO_AT_BRIDGE=1 GTK_A11Y=none GSETTINGS_BACKEND=memory LANG=C.UTF-8 LC_ALL=C.UTF-8
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY

# Xvfb picks a free display number and writes it to the file once it accepts clients.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$WORK/display" \
  >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
if ! wait_until test -s "$WORK/display"; then
  echo "60-desktop: SKIPPED: the virtual display (Xvfb) did not start:" >&2
  cat "$WORK/xvfb.log" >&2
  exit 0
fi
export DISPLAY=":$(cat "$WORK/display")"

openbox --sm-disable --startup "touch $WORK/wm-ready" >"$WORK/openbox.log" 2>&1 &
PIDS+=($!)
if ! wait_until test -e "$WORK/wm-ready"; then
  echo "60-desktop: the window manager (openbox) did not start:" >&2
  cat "$WORK/openbox.log" >&2
  exit 1
fi

# One test at a time: they share the display, the pointer and the keyboard.
VELMORIN_DESKTOP_TESTS=1 ctest --test-dir "$BUILD_DIR" -L desktop --output-on-failure --timeout 180
