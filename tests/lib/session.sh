# shellcheck shell=bash
# Sourced by the shell tests and benchmarks: what they all set up around a
# run, written once. A work folder removed at exit with every process started
# for the run, a session of the run's own (home, runtime folder, X display,
# Wine prefix) so that nothing of the user's own is touched, settings for the
# program, and waiting for a condition.
# Each script sets `name` (for its messages) before it sources this.
name=${name:?set name before sourcing session.sh}
lib_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Runs a check and says how it went; failures counts those that failed.
failures=0
check() { # name command...
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what"
        failures=$((failures + 1))
    fi
}

# Stops with a message unless every tool is installed.
require_tools() { # tool...
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "$name: missing $tool (scripts/bootstrap installs it)" >&2
            exit 1
        fi
    done
}

# Ends the script with success while the build holds no Qt program: the
# settings report stands in for it in builds without Qt.
require_qt_program() { # program
    if [ ! -x "$1" ]; then
        echo "$name: skipped: $1 is not built"
        exit 0
    fi
    # Not grep -q: it stops at the first match, ldd may then die of the
    # closed pipe, and pipefail would take that for "no Qt".
    if ! ldd "$1" | grep libQt6Widgets >/dev/null; then
        echo "$name: skipped: the program is still the settings report (built without Qt)"
        exit 0
    fi
}

# work: a new folder; pids: processes stopped at exit, after the commands
# given to at_exit; then the folder goes.
begin_work() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/zarvo-$name.XXXXXX")
    pids=()
    exit_commands=()
    trap end_work EXIT
}
at_exit() { # command line, run by eval
    exit_commands+=("$1")
}
end_work() {
    local command pid
    for command in "${exit_commands[@]}"; do
        eval "$command" || true
    done
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}

# What root hands to nobody (65534), who cannot reach the checkout or the
# build folder when they are closed to other users (a clone in root's home):
# a copy of the end-to-end scripts, their helpers and the program, laid out as
# in the checkout and the build, in folder (below $work), all of it nobody's,
# with a TMPDIR of its own there. nobody then runs
#   "${as_nobody[@]}" "$folder/tests/e2e/SCRIPT.sh" "$folder/build"
as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
copy_for_nobody() { # folder program
    local folder=$1 program=$2
    require_tools setpriv
    mkdir -p "$folder/tests" "$folder/build/src/app/main" "$folder/tmp"
    cp -R "$lib_dir" "$lib_dir/../e2e" "$folder/tests/"
    cp "$program" "$folder/build/src/app/main/"
    chown -R 65534:65534 "$work"
    if ! "${as_nobody[@]}" test -x "$folder/build/src/app/main/$(basename "$program")"; then
        echo "$name: nobody cannot reach $work: ${TMPDIR:-/tmp} is closed to other users (set TMPDIR)" >&2
        exit 1
    fi
    export TMPDIR="$folder/tmp"
}

# A home, a runtime folder and settings below $work; no desktop, display or
# session bus of the user's is named any more.
private_session() {
    export HOME="$work/home"
    export XDG_CONFIG_HOME="$HOME/.config"
    export XDG_RUNTIME_DIR="$work/run"
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    unset DISPLAY WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION SWAYSOCK KDE_FULL_SESSION
    unset GNOME_DESKTOP_SESSION_ID DBUS_SESSION_BUS_ADDRESS GSETTINGS_BACKEND
}

# Xvfb on a display number it picks itself; DISPLAY names it. Without
# -noreset the server starts afresh whenever its last client leaves, and a
# root picture put up by a program that then exits (feh) would be gone.
private_display() { # WIDTHxHEIGHTxDEPTH
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
    pids+=($!)
    wait_for 10 test -s "$work/display" || { echo "$name: Xvfb did not start" >&2; exit 1; }
    DISPLAY=":$(head -n 1 "$work/display")"
    export DISPLAY
}

# Xephyr on the Xvfb display with one head per size and Xinerama over them
# (Xvfb alone cannot show several monitors); DISPLAY names it afterwards.
nested_heads() { # WIDTHxHEIGHT...
    local heads=() size
    for size in "$@"; do
        heads+=(-screen "$size")
    done
    Xephyr -displayfd 3 "${heads[@]}" +xinerama -nolisten tcp -noreset 3>"$work/nested" 2>"$work/xephyr.log" &
    pids+=($!)
    wait_for 30 test -s "$work/nested" || { echo "$name: Xephyr did not start" >&2; exit 1; }
    DISPLAY=":$(head -n 1 "$work/nested")"
    export DISPLAY
}

# A headless sway on no screen, with the configuration in $work/sway.conf,
# in a runtime folder (default: the session's), its log in $work/LOG.log; it
# is stopped at exit with the other processes. Then, once it answers,
# sway_sockets prints its IPC socket and its Wayland display's name.
start_sway() { # [runtime-folder [log [outputs]]]
    XDG_RUNTIME_DIR=${1:-$XDG_RUNTIME_DIR} WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
        WLR_HEADLESS_OUTPUTS=${3:-1} sway -c "$work/sway.conf" >"$work/${2:-sway}.log" 2>&1 &
    pids+=($!)
}
sway_sockets() { # [runtime-folder]
    local folder=${1:-$XDG_RUNTIME_DIR} ipc display
    ipc=$(find "$folder" -maxdepth 1 -name 'sway-ipc.*.sock' -type s | head -n 1)
    display=$(find "$folder" -maxdepth 1 -name 'wayland-*' -type s | head -n 1)
    [ -n "$ipc" ] && [ -n "$display" ] && SWAYSOCK=$ipc swaymsg -t get_version >/dev/null 2>&1 &&
        echo "$ipc $(basename "$display")"
}

# openbox on the display when it is installed. A window mapped while the
# window manager is still starting may stay unmanaged: it is waited for.
window_manager() {
    command -v openbox >/dev/null || return 0
    openbox >"$work/openbox.log" 2>&1 &
    pids+=($!)
    if command -v xprop >/dev/null; then
        wait_for 30 window_manager_ready || echo "$name: openbox did not announce itself; going on: $(cat "$work/openbox.log")"
    fi
}
window_manager_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# A 64-bit Wine prefix below $work, without Mono or Gecko questions; its
# wineserver is stopped at exit.
private_wine_prefix() {
    export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
    # shellcheck disable=SC2016 # expanded at exit
    at_exit 'WINEPREFIX="$work/prefix" wineserver -k >/dev/null 2>&1'
}

# The prefix made with every program of it in one virtual desktop, so that
# the driver (tests/wine/driver.cpp, built as $work/driver.exe) and the
# program see each other's windows and exit codes come back from wine.
wine_desktop() {
    x86_64-w64-mingw32-g++-posix -O1 -municode -static -o "$work/driver.exe" "$lib_dir/../wine/driver.cpp" -lgdi32
    wine wineboot -i >/dev/null 2>&1 || true
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d zarvo /f >/dev/null
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v zarvo /d 800x600 /f >/dev/null
}
# A check made by the driver.
step() { # name driver-arguments...
    local what=$1
    shift
    check "$what" wine "$work/driver.exe" "$@"
}

# A picture of one colour, as the program reads BMP files.
make_picture() { # '#RRGGBB' file
    convert -size 64x48 xc:"$1" -type TrueColor "BMP3:$2"
}

# The program's settings file: one folder of pictures (with its sub-folders
# when subdir is 1), at a position (stretched unless given), the loading dialog
# hidden, the given interval.
write_settings() { # folder minutes hours [subdir] [position] [more value lines]
    mkdir -p "$XDG_CONFIG_HOME/zarvo-desktop"
    local more=""
    [ -z "${6:-}" ] || more="$6"$'\n'
    cat >"$XDG_CONFIG_HOME/zarvo-desktop/registry.reg" <<REG
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\\Software\\Zarvo Desktop]
"SubDir"=dword:$(printf %08x "${4:-0}")
"Loading"=dword:00000001
"Sort"=dword:00000000
"Position"=dword:$(printf %08x "${5:-2}")
"Minutes"=dword:$(printf %08x "$2")
"Hours"=dword:$(printf %08x "$3")
"Version"=dword:00012300
${more}
[HKEY_CURRENT_USER\\Software\\Zarvo Desktop\\Dirs]
"Count"=dword:00000001
"0"="$1"
REG
    chmod 600 "$XDG_CONFIG_HOME/zarvo-desktop/registry.reg"
}

# Ends the script as failed, with every log it left in the work folder.
fail_with_logs() {
    echo "$name: $*" >&2
    for log in "$work"/*.log; do
        echo "--- $log" >&2
        cat "$log" >&2
    done
    exit 1
}

wait_for() { # seconds, command...
    local limit=$1
    shift
    for _ in $(seq $((limit * 10))); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Benchmarks' times in milliseconds: the median of a list, and a line with
# the best and the median after a label.
median() { # times...
    printf '%s\n' "$@" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}
summary() { # label times...
    local label=$1
    shift
    printf '%s: best %d ms, median %d ms\n' "$label" "$(printf '%s\n' "$@" | sort -n | head -n 1)" "$(median "$@")"
}
