# Sourced by the scripts that run the Linux program on a display of their own
# (end-to-end tests, benchmarks): a work folder and a private session (home,
# runtime folder, Xvfb display with a window manager when one is installed)
# removed at exit, and the helpers every such script uses.
# Expects: name (for messages), screen (Xvfb's WIDTHxHEIGHTxDEPTH).
# Sets: work, pids (killed at exit), DISPLAY.
work=$(mktemp -d "${TMPDIR:-/tmp}/zarvo-$name.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Nothing of the user's own session is touched: a home, a runtime folder and a display of the script's own.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION SWAYSOCK KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
unset DBUS_SESSION_BUS_ADDRESS
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-xcb}

Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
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

# Settings that play the pictures of one folder, every setting written.
write_settings() { # folder position hours minutes
    mkdir -p "$XDG_CONFIG_HOME/zarvo-desktop"
    cat >"$XDG_CONFIG_HOME/zarvo-desktop/registry.reg" <<REG
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\\Software\\Zarvo Desktop]
"SubDir"=dword:00000000
"Loading"=dword:00000001
"Sort"=dword:00000000
"Position"=dword:$(printf %08x "$2")
"Minutes"=dword:$(printf %08x "$4")
"Hours"=dword:$(printf %08x "$3")
"Version"=dword:00012300

[HKEY_CURRENT_USER\\Software\\Zarvo Desktop\\Dirs]
"Count"=dword:00000001
"0"="$1"
REG
    chmod 600 "$XDG_CONFIG_HOME/zarvo-desktop/registry.reg"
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
window_shown() { xdotool search --onlyvisible --name '^Zarvo Desktop$' >/dev/null 2>&1; }
