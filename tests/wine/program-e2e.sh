#!/usr/bin/env bash
# The Windows program end to end under Wine, on a virtual X display with a
# Wine virtual desktop: a first start writes the default settings, Start
# applies an image of a prepared folder, Next changes it, Stop asks the
# restore question, the tray icon's menu drives the program, Export writes the
# same bytes as the Linux program's export of the same keys and values, a
# second start brings the first forward, "/s" starts the change with no
# window shown, the command line ("/status", "/next") reaches it, and a JPEG
# shows on the desktop at each of the five positions; without a notification
# area "/s" and Hide minimise instead.
#   tests/wine/program-e2e.sh LINUX_BUILD_DIR   (for its tests/export_sample)
# Skips (exit 0) while dist/ZarvoDesktop.exe has not been built or its entry
# does not run the program yet.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
exe="$repo/dist/ZarvoDesktop.exe"
name=program-e2e
# shellcheck source=tests/lib/session.sh
source "$here/../lib/session.sh"

if [ ! -f "$exe" ]; then
    echo "program-e2e: skipped: dist/ZarvoDesktop.exe is not built (scripts/build-windows makes it)"
    exit 0
fi
if ! grep -q 'RunProgram(' "$repo/src/app/main/win32/WinMain.cpp" 2>/dev/null; then
    echo "program-e2e: skipped: the Windows entry does not run the program yet"
    exit 0
fi
require_tools Xvfb wine wineserver x86_64-w64-mingw32-g++-posix convert

linux_build=$(cd "${1:?usage: $0 LINUX_BUILD_DIR}" && pwd)
export_sample="$linux_build/tests/export_sample"
if [ ! -x "$export_sample" ]; then
    echo "program-e2e: missing $export_sample: build the Linux tests first" >&2
    exit 1
fi

begin_work
private_session
private_wine_prefix
private_display 1024x768x24

x86_64-w64-mingw32-g++-posix -O1 -municode -static -o "$work/reg_dump.exe" "$here/reg_dump.cpp"
wine_desktop
# Waits for a background start to end and checks its exit code.
ends_with() {
    local name=$1 pid=$2 want=$3 code=0
    for _ in $(seq 1 300); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "FAILED: $name: still running"
        failures=$((failures + 1))
        return
    fi
    wait "$pid" || code=$?
    if [ "$code" -eq "$want" ]; then
        echo "ok: $name (exit $code)"
    else
        echo "FAILED: $name: exit $code, not $want"
        failures=$((failures + 1))
    fi
}

# A command line to the running instance; its output is left in command.out and command.err.
command_line() { # name expected-exit arguments...
    local name=$1 want=$2 code=0
    shift 2
    wine "$exe" "$@" >"$work/command.out" 2>"$work/command.err" || code=$?
    if [ "$code" -eq "$want" ]; then
        echo "ok: $name (exit $code)"
    else
        echo "FAILED: $name: exit $code, not $want: $(cat "$work/command.err")"
        failures=$((failures + 1))
    fi
}

# Export through the Manage menu's command and the save dialog, then the same
# keys and values, read back from Wine's registry in their order, exported by
# the Linux program's export into a settings file of its own: the two files must match
# byte for byte.
export_matches() {
    local name=$1 file=$2
    shift 2
    local exported="$work/prefix/drive_c/$file"
    step "$name: Export" command 32781
    step "$name: the save dialog takes the file" save-as "C:\\$file" 30
    step "$name: exported" answer "Settings exported successfully!" 1 30
    if ! wine "$work/reg_dump.exe" "$@" >"$work/$file.values"; then
        echo "FAILED: $name: the values cannot be read back"
        failures=$((failures + 1))
    elif ! "$export_sample" from "$work/$file.values" "$work/linux-$file" >/dev/null; then
        echo "FAILED: $name: the Linux export failed"
        failures=$((failures + 1))
    elif cmp "$exported" "$work/linux-$file"; then
        echo "ok: $name: identical to the Linux export ($(wc -c <"$exported") bytes)"
    else
        echo "FAILED: $name: differs from the Linux export"
        failures=$((failures + 1))
    fi
}

mkdir -p "$HOME/Zarvo pictures"
mkdir -p "$work/images"
wine "$work/driver.exe" make-bmp "$(winepath -w "$work/images/red.bmp")" 255 0 0 800 600
wine "$work/driver.exe" make-bmp "$(winepath -w "$work/images/green.bmp")" 0 255 0 800 600
wine "$work/driver.exe" make-bmp "$(winepath -w "$work/images/blue.bmp")" 0 0 255 800 600
images=$(winepath -w "$work/images")
# The wallpaper in place before the program starts, for the restore.
mkdir -p "$work/old"
wine "$work/driver.exe" make-bmp "$(winepath -w "$work/old/old.bmp")" 128 128 128
wine reg add 'HKCU\Control Panel\Desktop' /v Wallpaper /d "$(winepath -w "$work/old/old.bmp")" /f >/dev/null
settings='Software\Zarvo Desktop'

# First start: the defaults are written and the window shows.
wine "$exe" &
first=$!
step "first start shows the main dialog" main-visible 60
step "first start wrote the settings" values "$settings" SubDir Loading Sort Position Minutes Hours Version
step "first start wrote the directory list" values "$settings\\Dirs" Count 0
step "stopped state" wait-text 1110 Stopped 10
export_matches "the defaults" defaults.reg 'Software\Zarvo Desktop'
# Run at login adds the Run section; a folder named in Cyrillic and French
# makes the export Unicode.
run_key='Software\Microsoft\Windows\CurrentVersion\Run'
step "Run at login" command 1009
step "Run at login writes the Run value" wait-value "$run_key" "Zarvo Desktop" 'ZarvoDesktop.exe" /s' 10
LC_ALL=C.UTF-8 wine reg add "HKCU\\$settings\\Dirs" /v 1 /d 'C:\Фото\café' /f >/dev/null
export_matches "Unicode, with the Run section" unicode.reg "$settings" "$run_key|Zarvo Desktop"
if [ "$(head -c 2 "$work/prefix/drive_c/unicode.reg" | od -An -tx1 | tr -d ' \n')" = fffe ]; then
    echo "ok: the Unicode export starts with the byte-order mark"
else
    echo "FAILED: the Unicode export has no byte-order mark"
    failures=$((failures + 1))
fi
wine reg delete "HKCU\\$settings\\Dirs" /v 1 /f >/dev/null
step "Run at login off" command 1009
# Add through the shell's folder browser: Wine shows the home folder as the
# desktop, the top of the browser's tree.
step "Add" command 1000
step "the folder browser takes the folder" browse-folder "Zarvo pictures" 30
step "the folder is added to the registry" wait-value "$settings\\Dirs" 1 '\Zarvo pictures' 10
if wine "$work/driver.exe" list-box 1030 | grep -q 'Zarvo pictures'; then
    echo "ok: the folder is added to the list"
else
    echo "FAILED: the folder is not in the list"
    failures=$((failures + 1))
fi
step "close" command 2
ends_with "closed by IDCANCEL" "$first" 2

# Our folder of pictures as the only directory.
wine reg add "HKCU\\$settings\\Dirs" /v Count /t REG_DWORD /d 1 /f >/dev/null
wine reg add "HKCU\\$settings\\Dirs" /v 0 /t REG_SZ /d "$images" /f >/dev/null
wine reg add "HKCU\\$settings" /v Loading /t REG_DWORD /d 1 /f >/dev/null

wine "$exe" &
first=$!
step "second run shows the main dialog" main-visible 60
step "Start" command 1109
step "the first image is the wallpaper" wait-value 'Control Panel\Desktop' Wallpaper "$images" 60
step "the desktop shows the first image" wallpaper-pixel 3 3 30
step "running state" wait-text 1109 Stop 10
step "Next changes the wallpaper" change 1119 'Control Panel\Desktop' Wallpaper 30
step "the desktop shows the next image" wallpaper-pixel 3 3 30
# The tray icon's menu while running: Stop, Pause, -, Next, Previous, -,
# Backgrounds List, -, About, Exit; items are chosen with the arrow keys.
step "tray menu: Pause" tray-menu 2
step "paused: the countdown shows zero" wait-text 1110 "00 : 00 : 00" 10
step "tray menu: Resume" tray-menu 2
step "resumed: the countdown runs again" wait-text 1110 "!00 : 00 : 00" 10
step "tray menu: Next changes the wallpaper" change menu:3 'Control Panel\Desktop' Wallpaper 30
step "tray menu: Previous changes the wallpaper" change menu:4 'Control Panel\Desktop' Wallpaper 30
step "tray menu: Backgrounds List shows the three images" tray-menu 5
step "the list holds the three images" list "Backgrounds List" 1024 3 30
step "tray menu: Stop" tray-menu 1
step "Stop asks the restore question; No" answer "restore" 7 30
step "stopped again" wait-text 1109 Start 10

step "About" command 1112
step "the About box shows, and a click closes it" about "Zarvo Desktop v1.23" 30

# A second start brings the hidden first one forward and ends at once.
step "Hide" command 1113
step "hidden" main-hidden 10
step "a left click on the tray icon" tray 0x202
step "shows the main dialog again" main-visible 10
step "Hide again" command 1113
step "hidden again" main-hidden 10
wine "$exe" &
second=$!
ends_with "a second start ends" "$second" 0
step "the first instance came forward" main-visible 30

# Exit from the tray menu (Start, -, About, Exit): the question comes again after No.
step "tray menu: Exit" tray-menu 3
step "Exit asks the restore question again; Yes" answer "restore" 6 30
step "the old wallpaper is back" wait-value 'Control Panel\Desktop' Wallpaper old.bmp 30
ends_with "closed by IDCANCEL" "$first" 2

# The start switch: the change starts, and no window is shown; commands on
# the command line reach it. Without a running instance a command ends with 3.
command_line "/next without a running instance" 3 /next
wine "$exe" /s &
first=$!
step "/s shows no window" main-hidden 60
step "/s starts the change" wait-text 1109 Stop 30
# The command line from another start in the same session: the words after "/".
step "/s applies the first image" wait-value 'Control Panel\Desktop' Wallpaper "$images" 60
wallpaper() { wine reg query 'HKCU\Control Panel\Desktop' /v Wallpaper | tr -d '\r' | grep Wallpaper; }
# The image is up just before the scan hands over to the countdown.
for _ in $(seq 1 150); do
    wine "$exe" /status 2>/dev/null | tr -d '\r' | grep -qx "state: running" && break
    sleep 0.2
done
command_line "/status" 0 /status
if tr -d '\r' <"$work/command.out" | grep -qx "state: running"; then
    echo "ok: /status prints the state"
else
    echo "FAILED: /status prints: $(cat "$work/command.out")"
    failures=$((failures + 1))
fi
before=$(wallpaper)
command_line "/next" 0 /next
if [ "$(wallpaper)" != "$before" ]; then
    echo "ok: /next changes the wallpaper setting"
else
    echo "FAILED: /next left the wallpaper setting at $before"
    failures=$((failures + 1))
fi
command_line "/resume while running is refused" 4 /resume
step "no command showed the window" main-hidden 10
step "close" command 2
step "close asks the restore question; No" answer "restore" 7 30
ends_with "closed by IDCANCEL" "$first" 2

# A JPEG at each position, on a desktop that paints only BMP files, centred or
# tiled. The picture is 200 x 100: its left quarter green, the next quarter
# red, its right half blue; the desktop is 800 x 600. The points of each
# position fail for every other one: center leaves the desktop's colour around
# it, tile repeats it from the top left, stretch covers the screen four times
# wider and six times higher, fit scales it four times with bars above and
# below, fill six times with the sides cut off.
mkdir -p "$work/jpeg"
convert -size 50x100 xc:'#00ff00' -size 50x100 xc:'#ff0000' -size 100x100 xc:'#0000ff' +append \
    -quality 95 "$work/jpeg/bands.jpg"
wine reg add "HKCU\\$settings\\Dirs" /v 0 /t REG_SZ /d "$(winepath -w "$work/jpeg")" /f >/dev/null
wine reg add "HKCU\\$settings" /v Position /t REG_DWORD /d 0 /f >/dev/null
positions=(
    "center|0|50,50=desktop 320,300=00ff00 370,300=ff0000 450,300=0000ff 620,300=desktop"
    "tile|1|20,20=00ff00 70,120=ff0000 150,250=0000ff 620,350=00ff00 270,450=ff0000"
    "stretch|2|50,50=00ff00 150,530=00ff00 300,300=ff0000 620,50=0000ff 620,530=0000ff"
    "fit|3|50,50=desktop 50,530=desktop 150,300=00ff00 300,300=ff0000 620,300=0000ff"
    "fill|4|50,50=00ff00 50,530=00ff00 150,300=ff0000 300,300=ff0000 620,300=0000ff"
)
wine "$exe" /s &
first=$!
step "a JPEG: the change starts" wait-text 1109 Stop 60
for entry in "${positions[@]}"; do
    IFS='|' read -r position index points <<<"$entry"
    # shellcheck disable=SC2086 # one argument per point
    step "a JPEG at $position: chosen" select 1036 "$index"
    step "a JPEG at $position: on the screen" screen 30 $points
done
step "close" command 2
step "close asks the restore question; No" answer "restore" 7 30
ends_with "closed by IDCANCEL" "$first" 2
wine reg add "HKCU\\$settings\\Dirs" /v 0 /t REG_SZ /d "$images" /f >/dev/null
wine reg add "HKCU\\$settings" /v Position /t REG_DWORD /d 0 /f >/dev/null

# The end of the session while running: the old wallpaper comes back without a
# question and the window goes; the process is left to end with the session.
# This time the old wallpaper is the JPEG, fitted (the style values the shell
# keeps for fit), so it comes back through the conversion too.
desktop_key='HKCU\Control Panel\Desktop'
wine reg add "$desktop_key" /v Wallpaper /d "$(winepath -w "$work/jpeg/bands.jpg")" /f >/dev/null
wine reg add "$desktop_key" /v WallpaperStyle /d 6 /f >/dev/null
wine reg add "$desktop_key" /v TileWallpaper /d 0 /f >/dev/null
wine "$exe" /s &
first=$!
step "/s again" wait-text 1109 Stop 60
step "the first image is the wallpaper again" wait-value 'Control Panel\Desktop' Wallpaper "$images" 60
step "the end of the session may go on" end-session
# shellcheck disable=SC2086 # one argument per point
step "the old wallpaper is back without a question, fitted" screen 30 ${positions[3]#fit|3|}
step "the window is gone" no-main 10
kill "$first" 2>/dev/null || true

# Without a notification area (Wine's display-less driver has none, and
# Shell_NotifyIconW fails there): "/s" leaves the window minimised in the
# taskbar while the change runs, and Hide minimises instead of hiding.
wineserver -k >/dev/null 2>&1 || true
wineserver -w
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
wineserver -w
wine "$exe" /s &
first=$!
step "without a tray /s leaves the window minimised" main-iconic 60
step "without a tray the change runs" wait-text 1109 Stop 30
step "the image is the wallpaper" wait-value 'Control Panel\Desktop' Wallpaper "$images" 60
wine "$exe" &
second=$!
ends_with "a second start ends" "$second" 0
step "the first instance came forward" main-normal 30
step "Hide without a tray" command 1113
step "minimises the window" main-iconic 10
step "close" command 2
step "close asks the restore question; No" answer "restore" 7 30
ends_with "closed by IDCANCEL" "$first" 2

echo "program-e2e: $failures failed"
[ "$failures" -eq 0 ]
