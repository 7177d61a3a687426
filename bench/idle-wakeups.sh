#!/usr/bin/env bash
# How often the idle Linux program wakes and how much processor time it takes,
# on a private X display, with its window hidden (started with /s, the
# countdown running) and then shown (a second start brings it forward).
# Wake-ups are voluntary context switches over the period, of the main thread
# and of all threads; processor time per hour, from utime+stime and from the
# threads' exact run time.
#   bench/idle-wakeups.sh [SECONDS]     (default 10; the figures in the README use 180)
# QT_QPA_PLATFORM=offscreen measures without the X connection's own thread.
# BUILD_DIR selects the build that holds the program (default: build/linux in the repo).
set -euo pipefail
period=${1:-10}
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build/linux}
program="$build/src/app/main/zarvo-desktop"
[ -x "$program" ] || cmake --build "$build" -j2 --target zarvo-desktop >/dev/null
for tool in Xvfb import xdotool convert; do
    command -v "$tool" >/dev/null || { echo "idle-wakeups: missing $tool (scripts/bootstrap installs it)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zarvo-idle.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION SWAYSOCK KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
unset DBUS_SESSION_BUS_ADDRESS
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-xcb}

Xvfb -displayfd 3 -screen 0 320x240x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "idle-wakeups: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    pids+=($!)
fi

# One red picture and an interval of one hour: no change falls in the period.
mkdir -p "$work/pictures" "$XDG_CONFIG_HOME/zarvo-desktop"
convert -size 64x48 xc:'#ff0000' -type TrueColor "BMP3:$work/pictures/red.bmp"
cat >"$XDG_CONFIG_HOME/zarvo-desktop/registry.reg" <<REG
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\\Software\\Zarvo Desktop]
"SubDir"=dword:00000000
"Loading"=dword:00000001
"Sort"=dword:00000000
"Position"=dword:00000002
"Minutes"=dword:00000000
"Hours"=dword:00000001
"Version"=dword:00012300

[HKEY_CURRENT_USER\\Software\\Zarvo Desktop\\Dirs]
"Count"=dword:00000001
"0"="$work/pictures"
REG
chmod 600 "$XDG_CONFIG_HOME/zarvo-desktop/registry.reg"

wait_for() { # seconds, command...
    local limit=$1
    shift
    for _ in $(seq $((limit * 10))); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
is_red() { import -window root -crop 1x1+160+120 txt:- 2>/dev/null | tail -n 1 | grep -qiE "#FF0000( |$)|#FFFF00000000"; }
window_shown() { xdotool search --onlyvisible --name '^Zarvo Desktop$' >/dev/null 2>&1; }
# Offscreen windows are not on the display: there the window is taken on trust.
if [ "$QT_QPA_PLATFORM" = offscreen ]; then
    window_shown() { [ "${brought:-0}" = 1 ]; }
fi

# Voluntary context switches, each the end of a wake-up: of the main thread
# (the user-interface thread, as /proc/PID/status counts them) and of all threads.
main_switches() { awk '/^voluntary_ctxt_switches/ { print $2 }' /proc/"$1"/status; }
all_switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'; }
# Processor time in nanoseconds: of the whole process in clock ticks (utime +
# stime of /proc/PID/stat), and of the live threads exactly (schedstat).
ticks_ns() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.0f\n", ($14 + $15) * 1e9 / hz }' /proc/"$1"/stat; }
runtime_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%.0f\n", n }'; }

measure() { # label
    sleep 2
    local m0 a0 t0 r0 m1 a1 t1 r1
    m0=$(main_switches "$first") a0=$(all_switches "$first") t0=$(ticks_ns "$first") r0=$(runtime_ns "$first")
    sleep "$period"
    m1=$(main_switches "$first") a1=$(all_switches "$first") t1=$(ticks_ns "$first") r1=$(runtime_ns "$first")
    awk -v label="$1" -v m="$((m1 - m0))" -v a="$((a1 - a0))" -v t="$((t1 - t0))" -v r="$((r1 - r0))" -v p="$period" 'BEGIN {
        printf "%s over %d s: wake-ups/s %.3f (main thread), %.3f (all threads); processor s/hour %.3f (utime+stime), %.3f (schedstat)\n",
            label, p, m / p, a / p, t / 1e9 * 3600 / p, r / 1e9 * 3600 / p }'
}

"$program" /s >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")
wait_for 30 is_red || { echo "idle-wakeups: the first wallpaper did not come" >&2; cat "$work/first.log" >&2; exit 1; }
window_shown && { echo "idle-wakeups: /s showed the window" >&2; exit 1; }
measure "hidden"

timeout 20 "$program" >"$work/second.log" 2>&1 || { echo "idle-wakeups: the second start failed" >&2; exit 1; }
brought=1
wait_for 20 window_shown || { echo "idle-wakeups: the window did not come forward" >&2; exit 1; }
measure "shown"
