#!/usr/bin/env bash
# How often the idle Linux program wakes and how much processor time it takes,
# on a private X display, with its window hidden (started with /s, the
# countdown running) and then shown (a second start brings it forward).
# Wake-ups are voluntary context switches over the period, of the main thread
# and of all threads; processor time per hour, from utime+stime and from the
# threads' exact run time.
#   bench/idle-wakeups.sh [SECONDS]     (default 10; the figures in the README use 180)
# QT_QPA_PLATFORM=offscreen measures without the X connection's own thread.
# WAYLAND=1 runs it on a headless sway instead, its IPC socket and its name
# kept from the program: a compositor with a layer shell that the program
# knows no settings of, where it draws the background on a surface of its own
# (Qt picks its platform unless QT_QPA_PLATFORM says; as root it all runs as
# nobody, since sway refuses root):
#   WAYLAND=1 bench/idle-wakeups.sh [SECONDS]
# WATCH=1 measures the same with the folder watched (the Watch setting).
# BUILD_DIR selects the build that holds the program (default: build/linux in the repo).
set -euo pipefail
period=${1:-10}
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build=${BUILD_DIR:-$repo/build/linux}
program="$build/src/app/main/zarvo-desktop"
[ -x "$program" ] || cmake --build "$build" -j2 --target zarvo-desktop >/dev/null
name=idle-wakeups
# shellcheck source=tests/lib/session.sh
source "$repo/tests/lib/session.sh"
wayland=${WAYLAND:-0}
if [ "$wayland" = 1 ]; then
    require_tools sway swaymsg grim od convert
else
    require_tools Xvfb import xdotool convert
fi

if [ "$wayland" = 1 ] && [ "$(id -u)" -eq 0 ]; then
    begin_work
    mkdir -p "$work/copy/bench"
    cp "$here/$(basename "$0")" "$work/copy/bench/"
    copy_for_nobody "$work/copy" "$program"
    "${as_nobody[@]}" env BUILD_DIR="$work/copy/build" "$work/copy/bench/$(basename "$0")" "$period"
    exit
fi

begin_work
private_session
if [ "$wayland" = 1 ]; then
    printf '%s\n' 'xwayland disable' 'output HEADLESS-1 resolution 320x240 position 0 0' >"$work/sway.conf"
    start_sway
    wait_for 30 sway_sockets >/dev/null || { echo "idle-wakeups: sway did not start" >&2; cat "$work/sway.log" >&2; exit 1; }
    read -r ipc WAYLAND_DISPLAY < <(sway_sockets)
    export WAYLAND_DISPLAY
    # The program goes first, without leaving a keeper of its picture, then sway.
    end_session() {
        if [ -n "${first:-}" ]; then
            timeout 30 "$program" --stop --restore >/dev/null 2>&1 || true
            kill -TERM "$first" 2>/dev/null || true
            wait "$first" || true
        fi
        SWAYSOCK=$ipc swaymsg exit >/dev/null 2>&1 || true
    }
    at_exit end_session
else
    export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-xcb}
    private_display 320x240x24
    window_manager
fi

# One red picture and an interval of one hour: no change falls in the period.
mkdir -p "$work/pictures"
make_picture '#ff0000' "$work/pictures/red.bmp"
# WATCH=1 turns the Watch setting on: watching the folder must cost no wake-up.
write_settings "$work/pictures" 0 1 0 2 "$([ "${WATCH:-0}" = 1 ] && echo '"Watch"=dword:00000001')"
if [ "$wayland" = 1 ]; then
    is_red() { [ "$(grim -t ppm -g '160,120 1x1' - 2>/dev/null | tail -c 3 | od -An -tu1 | tr -s ' ')" = " 255 0 0" ]; }
    window_shown() { SWAYSOCK=$ipc swaymsg -t get_tree 2>/dev/null | grep -q '"app_id": *"com.zarvo.Desktop"'; }
else
    is_red() { import -window root -crop 1x1+160+120 txt:- 2>/dev/null | tail -n 1 | grep -qiE "#FF0000( |$)|#FFFF00000000"; }
    window_shown() { xdotool search --onlyvisible --name '^Zarvo Desktop$' >/dev/null 2>&1; }
fi
# Offscreen windows are not on the display: there the window is taken on trust.
if [ "${QT_QPA_PLATFORM:-}" = offscreen ]; then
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
