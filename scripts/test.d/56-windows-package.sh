#!/usr/bin/env bash
# The Windows delivery: ./scripts/package-windows (reusing build-windows/, which
# 55-windows built), then the installer run silently in a fresh Wine prefix of its own:
# installed per user without the autostart value, installed again over it with /AUTOSTART,
# the program's --version, the Start-menu entry and the uninstaller's key checked; then
# the uninstaller removes the program, the entry, the key and the Run value, and leaves the
# user's data folder alone.
set -euo pipefail
source "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/lib.sh"

log "56-windows-package: packaging"
"$ROOT"/scripts/package-windows
version="$(sed -n 's/^inline constexpr std::string_view Version = "\([0-9.]*\)";.*/\1/p' \
  "$ROOT/src/app/app.hpp")"
zip_file="$ROOT/dist/windows/velmorin-$version-windows.zip"
setup="$ROOT/dist/windows/velmorin-$version-setup.exe"

fail() { echo "56-windows-package: $*" >&2; exit 1; }
unzip -Z1 "$zip_file" | grep -qx 'velmorin.exe' || fail "velmorin.exe missing from $zip_file"

WINE_TMP="$(mktemp -d)"
export WINEPREFIX="$WINE_TMP/wine" WINEDEBUG=-all
# No Mono or Gecko, and no desktop entries made for the Start-menu link.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() {
  wineserver -k >/dev/null 2>&1 </dev/null || true
  wineserver -w >/dev/null 2>&1 </dev/null || true
  rm -rf "$WINE_TMP"
}
trap cleanup EXIT
mkdir -p "$WINEPREFIX"
wineserver -p >/dev/null 2>&1 </dev/null
wine wineboot -i >/dev/null 2>&1 </dev/null
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 </dev/null

# A folder of the prefix by its Windows name, as a Linux path.
unix_path() { winepath -u "$(wine cmd /c "echo $1" 2>/dev/null </dev/null | tr -d '\r')" 2>/dev/null; }
local_app_data="$(unix_path '%LOCALAPPDATA%')"
app_data="$(unix_path '%APPDATA%')"
program_dir="$local_app_data/Programs/Velmorin"
start_link="$app_data/Microsoft/Windows/Start Menu/Programs/Velmorin.lnk"
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmorin'
reg_value() { wine reg query "$1" /v "$2" 2>/dev/null </dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_SZ *//p"; }
has_key() { wine reg query "$1" >/dev/null 2>&1 </dev/null; }

log "56-windows-package: installing silently"
wine "$setup" /S </dev/null >/dev/null 2>&1
[ -f "$program_dir/velmorin.exe" ] || fail "no velmorin.exe in $program_dir"
[ -f "$program_dir/Uninstall.exe" ] || fail "no Uninstall.exe in $program_dir"
[ -z "$(reg_value "$run_key" Velmorin)" ] || fail "the Run value was written without /AUTOSTART"
shown="$(wine "$program_dir/velmorin.exe" --version </dev/null 2>/dev/null | tr -d '\r')"
[ "$shown" = "$version" ] || fail "velmorin.exe --version printed '$shown', not '$version'"
[ -f "$start_link" ] || fail "no Start-menu entry at $start_link"
[ "$(reg_value "$uninstall_key" UninstallString)" = "\"$(winepath -w "$program_dir")\\Uninstall.exe\"" ] ||
  fail "the uninstaller is not registered under $uninstall_key"
[ "$(reg_value "$uninstall_key" DisplayVersion)" = "$version" ] || fail "DisplayVersion is not $version"

log "56-windows-package: installing again with /AUTOSTART"
wine "$setup" /S /AUTOSTART </dev/null >/dev/null 2>&1
# The data the program's own setting writes: the executable's path in double quotes.
expected_run="\"$(winepath -w "$program_dir")\\velmorin.exe\""
[ "$(reg_value "$run_key" Velmorin)" = "$expected_run" ] ||
  fail "Run value '$(reg_value "$run_key" Velmorin)', expected '$expected_run'"

log "56-windows-package: uninstalling silently"
mkdir -p "$app_data/velmorin"
echo '{"keep":true}' >"$app_data/velmorin/settings.json"
# The uninstaller copies itself to the temporary folder and returns at once; that copy
# removes the program folder.
wine "$program_dir/Uninstall.exe" /S </dev/null >/dev/null 2>&1
for _ in $(seq 1 60); do
  [ -e "$program_dir" ] || break
  sleep 0.5
done
[ ! -e "$program_dir" ] || fail "the uninstaller left $program_dir: $(ls -A "$program_dir")"
[ ! -e "$start_link" ] || fail "the uninstaller left the Start-menu entry"
! has_key "$uninstall_key" || fail "the uninstaller left $uninstall_key"
[ -z "$(reg_value "$run_key" Velmorin)" ] || fail "the uninstaller left the Run value"
[ "$(cat "$app_data/velmorin/settings.json")" = '{"keep":true}' ] ||
  fail "the uninstaller touched the user's data folder"
log "56-windows-package: done in ${SECONDS}s"
