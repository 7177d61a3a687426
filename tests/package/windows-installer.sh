#!/usr/bin/env bash
# The Windows installer under Wine, in a fresh prefix, as a user runs it:
# a silent install puts the program under %LOCALAPPDATA%\Programs with a
# Start-menu shortcut and an Uninstall key; the program starts from there and
# from the shortcut's target; a silent uninstall ends the running program
# (which puts back the wallpaper it found, without a question),
# removes the files, the shortcut, the key and the start at login that names
# it, and keeps the settings and a start at login that names another copy.
#   tests/package/windows-installer.sh [LINUX_BUILD_DIR]   (the argument is not used)
# The installer is made afresh around the Windows build (./scripts/package
# windows). Skips (exit 0) while the Windows program has not been built
# (dist/ZarvoDesktop.exe, made by scripts/build-windows).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
version=$(sed -n 's/^project(ZarvoDesktop VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
setup="$repo/dist/ZarvoDesktop-$version-setup.exe"
name=windows-installer
# shellcheck source=tests/lib/session.sh
source "$here/../lib/session.sh"

if [ ! -f "$repo/dist/ZarvoDesktop.exe" ]; then
    echo "windows-installer: skipped: dist/ZarvoDesktop.exe is not built (scripts/build-windows makes it)"
    exit 0
fi
"$repo/scripts/package" windows >/dev/null
require_tools Xvfb wine wineserver winepath x86_64-w64-mingw32-g++-posix

begin_work
private_session
private_wine_prefix
private_display 1024x768x24

x86_64-w64-mingw32-g++-posix -O1 -municode -static -o "$work/shortcut_target.exe" "$here/shortcut_target.cpp" -lole32 -luuid
wine_desktop
gone() { ! test -e "$1"; }
# HKCU\$1 holds the value $2 (any type); reg.exe answers 0 when it does.
has_value() { wine reg query "HKCU\\$1" /v "$2" >/dev/null 2>&1; }
has_key() { wine reg query "HKCU\\$1" >/dev/null 2>&1; }
no_value() { ! has_value "$@"; }
no_key() { ! has_key "$@"; }
# Starts a program in the background and waits until its main dialog shows.
start_program() {
    local name=$1 exe=$2
    wine "$exe" >/dev/null 2>&1 &
    program_pid=$!
    step "$name" main-visible 60
}
# Runs the uninstaller as Windows does with QuietUninstallString, then waits:
# the uninstaller hands over to a copy of itself in the temporary folder and
# returns at once.
uninstall() {
    wine "$install_unix/Uninstall.exe" /S
    wait_for 60 gone "$install_unix"
}

windows_env() { wine cmd /c echo "%$1%" | tr -d '\r'; }
local_app_data=$(windows_env LOCALAPPDATA)
install_dir="$local_app_data\\Programs\\Zarvo Desktop"
install_unix=$(winepath -u "$install_dir")
shortcut_unix=$(winepath -u "$(windows_env APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs\\Zarvo Desktop.lnk")
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Zarvo Desktop'
run_key='Software\Microsoft\Windows\CurrentVersion\Run'
settings_key='Software\Zarvo Desktop'

# The silent install.
check "silent install ends with 0" wine "$setup" /S
check "the program is installed under %LOCALAPPDATA%\\Programs" cmp "$repo/dist/ZarvoDesktop.exe" "$install_unix/ZarvoDesktop.exe"
check "the uninstaller is installed beside it" test -s "$install_unix/Uninstall.exe"
check "the Start-menu shortcut exists" test -s "$shortcut_unix"
target=$(wine "$work/shortcut_target.exe" "$(winepath -w "$shortcut_unix")" | tr -d '\r' || true)
check "the shortcut starts the installed program ($target)" test "${target,,}" = "${install_dir,,}\\zarvodesktop.exe"

# The Uninstall key, as Apps and Features reads it.
wine "$work/driver.exe" values "$uninstall_key" DisplayName DisplayVersion Publisher DisplayIcon \
    EstimatedSize UninstallString QuietUninstallString | tr -d '\r' >"$work/uninstall-values" || true
expected=(
    "DisplayName=Zarvo Desktop"
    "DisplayVersion=$version"
    "Publisher=Zarvo Desktop"
    "DisplayIcon=$install_dir\\ZarvoDesktop.exe,0"
    "UninstallString=\"$install_dir\\Uninstall.exe\""
    "QuietUninstallString=\"$install_dir\\Uninstall.exe\" /S"
)
for line in "${expected[@]}"; do
    check "Uninstall key: $line" grep -qxF "$line" "$work/uninstall-values"
done
size=$(sed -n 's/^EstimatedSize=//p' "$work/uninstall-values")
program_kb=$(($(stat -c %s "$install_unix/ZarvoDesktop.exe") / 1024))
check "Uninstall key: EstimatedSize=$size KB holds the program's $program_kb KB" \
    test "${size:-0}" -ge "$program_kb" -a "${size:-0}" -lt $((program_kb * 2))

# The installed program starts from its folder, then from the shortcut's target.
start_program "the installed program starts" "$install_unix/ZarvoDesktop.exe"
step "its first start writes the settings" values "$settings_key" Version
step "close" command 2
wait "$program_pid" || true
step "the program has ended" no-main 10
# A folder of one picture, and the wallpaper in place before the change.
mkdir -p "$work/pictures" "$work/old"
wine "$work/driver.exe" make-bmp "$(winepath -w "$work/pictures/red.bmp")" 255 0 0
wine "$work/driver.exe" make-bmp "$(winepath -w "$work/old/old.bmp")" 128 128 128
old_wallpaper=$(winepath -w "$work/old/old.bmp")
wine reg add 'HKCU\Control Panel\Desktop' /v Wallpaper /d "$old_wallpaper" /f >/dev/null
wine reg add "HKCU\\$settings_key\\Dirs" /v 0 /t REG_SZ /d "$(winepath -w "$work/pictures")" /f >/dev/null
wine reg add "HKCU\\$settings_key" /v Loading /t REG_DWORD /d 1 /f >/dev/null

start_program "the shortcut's target starts" "$(winepath -u "$target")"
# Run at login names the installed program, as it runs from there.
step "Run at login" command 1009
step "the Run value names the installed program" wait-value "$run_key" "Zarvo Desktop" "$install_dir\\ZarvoDesktop.exe\" /s" 10
step "Start" command 1109
step "the change runs" wait-value 'Control Panel\Desktop' Wallpaper red.bmp 60

# The silent uninstall while the change runs: closing would ask whether to
# put the old wallpaper back, and nobody is there to answer.
check "silent uninstall removes the folder" uninstall
step "the running program was closed" no-main 10
step "the wallpaper found at start is back" wait-value 'Control Panel\Desktop' Wallpaper "$old_wallpaper" 10
check "the shortcut is removed" gone "$shortcut_unix"
check "the Uninstall key is removed" no_key "$uninstall_key"
check "the Run value naming the program is removed" no_value "$run_key" "Zarvo Desktop"
check "the settings are kept" has_value "$settings_key" Version

# A start at login that names another copy is not the uninstaller's to remove.
check "silent install again" wine "$setup" /S
other='"C:\Other place\ZarvoDesktop.exe" /s'
wine reg add "HKCU\\$run_key" /v "Zarvo Desktop" /d "$other" /f >/dev/null
check "silent uninstall again" uninstall
step "a Run value naming another copy stays" wait-value "$run_key" "Zarvo Desktop" "$other" 5
check "the settings are still kept" has_value "$settings_key" Version
wait "$program_pid" 2>/dev/null || true

echo "windows-installer: $failures failed"
[ "$failures" -eq 0 ]
