#!/usr/bin/env bash
# The Windows delivery: ./scripts/package-windows (reusing build-windows/, which
# 55-windows built), then the installer run silently in a fresh Wine prefix of its own:
# installed per user without the autostart value (and with a settings file that keeps the
# program from writing it), the program's --version, the Start-menu entry and the
# uninstaller's key checked; a start of the program with its entry showing an older version
# sets it to its own and leaves the Run value off; installed again over it with /AUTOSTART;
# then the uninstaller removes the program, the entry, the key and the Run value, and leaves
# the user's data folder alone. Installed into folders holding the user's files, the
# uninstaller removes only the files the installer and an update put there.
set -euo pipefail
source "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/lib.sh"

log "56-windows-package: packaging"
"$ROOT"/scripts/package-windows
version="$(project_version)"
zip_file="$ROOT/dist/windows/velmorin-$version-windows.zip"
setup="$ROOT/dist/windows/velmorin-$version-setup.exe"

fail() { echo "56-windows-package: $*" >&2; exit 1; }
unzip -Z1 "$zip_file" | grep -qx 'velmorin.exe' || fail "velmorin.exe missing from $zip_file"

start_wine_prefix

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
# The uninstaller copies itself to the temporary folder and returns at once: waits (30 s at
# most) until that copy has removed the path.
wait_gone() {
  for _ in $(seq 1 60); do
    [ -e "$1" ] || return 0
    sleep 0.5
  done
}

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
settings_file="$app_data/velmorin/settings.json"
grep -q '"autoStart": false' "$settings_file" 2>/dev/null ||
  fail "no settings file with autoStart false after an install without /AUTOSTART"

# The installed program's first start: it reads the settings the installer left, and tells
# its entry its own version (an update replaces the files, never the entry). A Run value
# there before the start shows the setting applied when it goes.
log "56-windows-package: starting the installed program"
wine reg add "$uninstall_key" /v DisplayVersion /d 0.0.1 /f >/dev/null 2>&1 </dev/null
wine reg add "$run_key" /v Velmorin /d stale /f >/dev/null 2>&1 </dev/null
wine "$program_dir/velmorin.exe" --headless --no-browser --port 0 \
  >"$WINE_TMP/program.log" 2>&1 </dev/null &
program_pid=$!
for _ in $(seq 1 120); do
  [ "$(reg_value "$uninstall_key" DisplayVersion)" = "$version" ] &&
    [ -z "$(reg_value "$run_key" Velmorin)" ] && break
  sleep 0.25
done
shown_version="$(reg_value "$uninstall_key" DisplayVersion || true)"
run_value="$(reg_value "$run_key" Velmorin || true)"
kill "$program_pid" 2>/dev/null || true
wait "$program_pid" 2>/dev/null || true
[ "$shown_version" = "$version" ] ||
  fail "after a start DisplayVersion is '$shown_version', not $version: $(cat "$WINE_TMP/program.log")"
[ -z "$run_value" ] || fail "the program wrote the Run value '$run_value' after an install without it"

log "56-windows-package: installing again with /AUTOSTART"
wine "$setup" /S /AUTOSTART </dev/null >/dev/null 2>&1
# The data the program's own setting writes: the executable's path in double quotes.
expected_run="\"$(winepath -w "$program_dir")\\velmorin.exe\""
[ "$(reg_value "$run_key" Velmorin)" = "$expected_run" ] ||
  fail "Run value '$(reg_value "$run_key" Velmorin)', expected '$expected_run'"

log "56-windows-package: uninstalling silently"
mkdir -p "$app_data/velmorin"
echo '{"keep":true}' >"$app_data/velmorin/settings.json"
wine "$program_dir/Uninstall.exe" /S </dev/null >/dev/null 2>&1
wait_gone "$program_dir"
[ ! -e "$program_dir" ] || fail "the uninstaller left $program_dir: $(ls -A "$program_dir")"
[ ! -e "$start_link" ] || fail "the uninstaller left the Start-menu entry"
! has_key "$uninstall_key" || fail "the uninstaller left $uninstall_key"
[ -z "$(reg_value "$run_key" Velmorin)" ] || fail "the uninstaller left the Run value"
[ "$(cat "$app_data/velmorin/settings.json")" = '{"keep":true}' ] ||
  fail "the uninstaller touched the user's data folder"

# Installed into a folder the user keeps files in, the program gets a folder of its own there;
# uninstalled, the user's files stay.
log "56-windows-package: installing into a folder holding other files"
drive_c="$(winepath -u 'C:\' 2>/dev/null)"
tools="$drive_c/Tools"
mkdir -p "$tools/other"
echo mine >"$tools/mydata.txt"
echo kept >"$tools/other/keep.txt"
wine "$setup" /S '/D=C:\Tools' </dev/null >/dev/null 2>&1
[ -f "$tools/Velmorin/velmorin.exe" ] || fail "not installed into C:\Tools\Velmorin: $(ls -A "$tools")"
[ ! -e "$tools/velmorin.exe" ] || fail "installed among the user's files in C:\Tools"
[ "$(reg_value "$uninstall_key" InstallLocation)" = 'C:\Tools\Velmorin' ] ||
  fail "InstallLocation is '$(reg_value "$uninstall_key" InstallLocation)'"
wine "$tools/Velmorin/Uninstall.exe" /S </dev/null >/dev/null 2>&1
wait_gone "$tools/Velmorin"
[ ! -e "$tools/Velmorin" ] || fail "the uninstaller left $tools/Velmorin: $(ls -A "$tools/Velmorin")"
[ "$(cat "$tools/mydata.txt" 2>/dev/null)" = mine ] && [ "$(cat "$tools/other/keep.txt" 2>/dev/null)" = kept ] ||
  fail "the uninstaller removed the user's files in C:\Tools: $(ls -AR "$tools")"

# A folder that already holds the program (unpacked there by hand) is installed into as it
# is; the files an update added, named by its own list, go with the program at uninstall,
# and the user's files beside them stay.
log "56-windows-package: uninstalling beside the user's files and an update's"
portable="$drive_c/Portable"
mkdir -p "$portable"
unzip -q "$zip_file" -d "$portable"
echo notes >"$portable/notes.txt"
wine "$setup" /S '/D=C:\Portable' </dev/null >/dev/null 2>&1
[ -f "$portable/Uninstall.exe" ] || fail "not installed into C:\Portable: $(ls -A "$portable")"
mkdir -p "$portable/plugins"
echo new >"$portable/plugins/extra.dll"
# A line reaching out of the folder is passed over.
echo outside >"$drive_c/outside.txt"
printf 'plugins\\extra.dll\r\n..\\outside.txt\r\n' >"$portable/installed-files/9.9.9.txt"
wine "$portable/Uninstall.exe" /S </dev/null >/dev/null 2>&1
wait_gone "$portable/Uninstall.exe"
left="$(cd "$portable" && find . -mindepth 1 | sort | tr '\n' ' ')"
[ "$left" = "./notes.txt " ] || fail "after uninstalling C:\Portable holds: $left"
[ "$(cat "$portable/notes.txt")" = notes ] || fail "the uninstaller changed the user's notes.txt"
[ -f "$drive_c/outside.txt" ] || fail "the uninstaller removed a file outside its folder"
log "56-windows-package: done in ${SECONDS}s"
