# Shared helpers of the scripts; sourced, not run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-$(nproc)}"

# Each line carries the seconds since the script started, so a slow step shows itself.
log() { printf '== [%4ds] %s\n' "$SECONDS" "$*" >&2; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the Debian packages listed in scripts/deps/*.txt (or in the lists given) that are
# not installed yet. `apt-get update` runs at most once per call, and only when something is
# missing.
ensure_packages() {
  local missing=() pkg lists=("$@")
  [ "${#lists[@]}" -gt 0 ] || lists=("$ROOT"/scripts/deps/*.txt)
  for pkg in $(cat "${lists[@]}" | sed 's/#.*//'); do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    log "installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

# Builds the page into frontend/dist when the page exists (the program embeds it).
# Makes frontend/dist when it is missing or older than its sources (the check the CMake build
# makes too): a page already built is left alone, so the program is not embedded and linked
# again for nothing.
build_frontend() {
  if [ -f "$ROOT/frontend/package.json" ]; then
    log "building the page (where it is older than its sources)"
    cmake -DPAGE_DIR="$ROOT/frontend" -DNPM="$(command -v npm || true)" -P "$ROOT/cmake/build_page.cmake"
  fi
}

# The program's version, X.Y.Z, as project(VERSION …) in CMakeLists.txt gives it: the one
# place it is written.
project_version() {
  local v
  v="$(sed -n 's/^project(velmorin VERSION \([0-9]*\.[0-9]*\.[0-9]*\) .*/\1/p' "$ROOT/CMakeLists.txt")"
  [[ "$v" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "no project(velmorin VERSION X.Y.Z ...) in CMakeLists.txt" >&2; return 1; }
  echo "$v"
}

# Ends the step named STEP unless $BUILD_DIR holds the built program (src/velmorin): the
# steps that drive the program itself run after the build, never instead of it.
need_built_program() {
  local step="$1"
  if [ ! -x "$BUILD_DIR/src/velmorin" ]; then
    echo "$step: no program at $BUILD_DIR/src/velmorin" >&2
    exit 1
  fi
}

# Runs the test command given ten times a second until it succeeds, for about ten seconds;
# fails when it never does. For a helper started in the background to say it is ready.
wait_until() {
  local _
  for _ in $(seq 100); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

# configure_and_build DIR [cmake args...] [-- build target]
configure_and_build() {
  local dir="$1"; shift
  local target=""
  local args=()
  while [ $# -gt 0 ]; do
    if [ "$1" = "--" ]; then target="$2"; shift 2; continue; fi
    args+=("$1"); shift
  done
  # Ninja keeps both cores busy across targets; a folder made earlier keeps its generator.
  if [ ! -f "$ROOT/$dir/CMakeCache.txt" ] && command -v ninja >/dev/null; then
    args=(-G Ninja "${args[@]}")
  fi
  cmake -S "$ROOT" -B "$ROOT/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${args[@]}" >/dev/null
  if [ -n "$target" ]; then
    cmake --build "$ROOT/$dir" -j "$JOBS" --target "$target"
  else
    cmake --build "$ROOT/$dir" -j "$JOBS"
  fi
}

# Puts scripts/wine-launch first on PATH as `wine` (in the folder DIR), so that every Windows
# program of the step starts with the same address-space layout where the system allows it.
wine_launcher_on_path() {
  local dir="$1"
  mkdir -p "$dir"
  ln -sf "$ROOT/scripts/wine-launch" "$dir/wine"
  VELMORIN_REAL_WINE="$(command -v wine)"
  VELMORIN_WINE_FIXED_LAYOUT=0
  if setarch "$(uname -m)" --addr-no-randomize true 2>/dev/null; then
    VELMORIN_WINE_FIXED_LAYOUT=1
  else
    echo "wine: this system does not let address-space randomisation be turned off;" \
      "Wine may now and then end a program before it runs" >&2
  fi
  export VELMORIN_REAL_WINE VELMORIN_WINE_FIXED_LAYOUT PATH="$dir:$PATH"
}

# A fresh Wine prefix in a temporary folder (WINE_TMP holds it and the step's own files),
# booted with the null display driver and its server kept running for the step's programs;
# the server is stopped and the folder removed when the step's shell exits.
start_wine_prefix() {
  WINE_TMP="$(mktemp -d)"
  export WINEPREFIX="$WINE_TMP/wine" WINEDEBUG=-all
  # No Mono or Gecko install offered (the tests need neither), and no desktop entries made.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  trap stop_wine_prefix EXIT
  wine_launcher_on_path "$WINE_TMP/launcher"
  mkdir -p "$WINEPREFIX"  # wineserver starts only in an existing prefix folder
  wineserver -p >/dev/null 2>&1 </dev/null
  wine wineboot -i >/dev/null 2>&1 </dev/null
  wine_null_driver
}

stop_wine_prefix() {
  wineserver -k >/dev/null 2>&1 </dev/null || true
  wineserver -w >/dev/null 2>&1 </dev/null || true
  rm -rf "$WINE_TMP"
}

# Gives the Wine prefix in WINEPREFIX, whose server runs, the null display driver, so that
# programs make windows without a display. Wine reads the driver when the prefix's desktop
# starts, and wineboot has started that desktop already, with the default driver, which
# fails without a display and leaves every later window failing: the server is started
# again and the prefix booted anew, so that its desktop and services start with the null
# driver, with every standard stream away (started by a test instead, they would inherit
# that test's pipes and keep whoever reads them waiting).
wine_null_driver() {
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 </dev/null
  wineserver -k >/dev/null 2>&1 </dev/null || true
  wineserver -w >/dev/null 2>&1 </dev/null || true
  wineserver -p >/dev/null 2>&1 </dev/null
  wine wineboot -r >/dev/null 2>&1 </dev/null
}
