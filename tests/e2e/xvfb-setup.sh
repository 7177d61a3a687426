# Sourced by the end-to-end scripts of the Linux program: a work folder and a
# private session (home, runtime folder, Xvfb display) removed at exit, one
# folder of pictures with a red and a blue one, settings that use it, and the
# helpers that read the root window.
# Expects: program, minutes (the interval). Sets: work, pids (killed at exit).
name=$(basename "$0" .sh)
if [ ! -x "$program" ]; then
    echo "$name: skipped: $program is not built"
    exit 0
fi
# Not grep -q: it stops at the first match, ldd may then die of the closed pipe,
# and pipefail would take that for "no Qt".
if ! ldd "$program" | grep libQt6Widgets >/dev/null; then
    echo "$name: skipped: the program is still the settings report (built without Qt)"
    exit 0
fi
for tool in Xvfb import xdotool convert; do
    if ! command -v "$tool" >/dev/null; then
        echo "$name: missing $tool (scripts/bootstrap installs it)" >&2
        exit 1
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zarvo-xvfb.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Nothing of the user's own session is touched: a home, a runtime folder and a display of the test's own.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION SWAYSOCK KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
unset DBUS_SESSION_BUS_ADDRESS
export QT_QPA_PLATFORM=xcb

Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "$name: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    pids+=($!)
fi

# One folder with a red and a blue picture, stretched over the screen, every
# setting written; the interval is $minutes minutes.
mkdir -p "$work/pictures" "$XDG_CONFIG_HOME/zarvo-desktop"
convert -size 64x48 xc:'#ff0000' -type TrueColor "BMP3:$work/pictures/a-red.bmp"
convert -size 64x48 xc:'#0000ff' -type TrueColor "BMP3:$work/pictures/b-blue.bmp"
cat >"$XDG_CONFIG_HOME/zarvo-desktop/registry.reg" <<REG
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\\Software\\Zarvo Desktop]
"SubDir"=dword:00000000
"Loading"=dword:00000001
"Sort"=dword:00000000
"Position"=dword:00000002
"Minutes"=dword:$(printf %08x "$minutes")
"Hours"=dword:00000000
"Version"=dword:00012300

[HKEY_CURRENT_USER\\Software\\Zarvo Desktop\\Dirs]
"Count"=dword:00000001
"0"="$work/pictures"
REG
chmod 600 "$XDG_CONFIG_HOME/zarvo-desktop/registry.reg"

pixel() { import -window root -crop 1x1+400+300 txt:- 2>/dev/null | tail -n 1; }
wait_for() { # seconds, command...
    local limit=$1
    shift
    for _ in $(seq $((limit * 10))); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
is_red() { pixel | grep -qiE "#FF0000( |$)|#FFFF00000000"; }
is_blue() { pixel | grep -qiE "#0000FF( |$)|#00000000FFFF"; }
window_shown() { xdotool search --onlyvisible --name '^Zarvo Desktop$' >/dev/null 2>&1; }

