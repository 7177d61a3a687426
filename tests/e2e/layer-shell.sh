#!/usr/bin/env bash
# The program on a Wayland compositor it knows no settings of: headless sway
# with two outputs, its IPC socket and its name kept from the program, so that
# it looks like any compositor with a layer shell. The user's own background
# (swaybg, started by sway before the program) stays underneath: "/s" shows
# the folder's picture on both outputs above it, Stop with the old wallpaper
# shows the user's again. Stop keeping the picture, then the end: a keeper
# process holds the picture; the next start takes it over; at the end of the
# session nothing of ours is left running.
#   tests/e2e/layer-shell.sh LINUX_BUILD_DIR
# Skips (exit 0) while the program is not the Qt desktop program.
set -euo pipefail
build=$(cd "${1:?usage: $0 LINUX_BUILD_DIR}" && pwd)
program="$build/src/app/main/zarvo-desktop"
name=layer-shell
# shellcheck source=tests/lib/session.sh
source "$(dirname "$0")/../lib/session.sh"
require_qt_program "$program"
require_tools sway swaymsg swaybg grim convert python3

# sway refuses to run as root: there the whole test runs as nobody, from a
# copy that nobody can reach wherever the checkout is.
if [ "$(id -u)" -eq 0 ]; then
    begin_work
    copy_for_nobody "$work/copy" "$program"
    "${as_nobody[@]}" "$work/copy/tests/e2e/layer-shell.sh" "$work/copy/build"
    exit
fi

begin_work
private_session
fail() {
    echo "$name: $*" >&2
    for log in program second sway; do
        [ -s "$work/$log.log" ] && { echo "--- $log.log" >&2; tail -n 30 "$work/$log.log" >&2; }
    done
    exit 1
}

mkdir -p "$work/pictures"
make_picture '#ff0000' "$work/pictures/red.bmp"
write_settings "$work/pictures" 10 0

# The settings window a start without /s shows goes to the scratchpad, as a
# user of a tiling compositor would have it, so that it covers no output.
printf '%s\n' 'xwayland disable' \
    'for_window [app_id="com.zarvo.Desktop"] move scratchpad' \
    'output HEADLESS-1 resolution 320x240 position 0 0' \
    'output HEADLESS-2 resolution 240x320 position 320 0' \
    'output * bg #00ff00 solid_color' >"$work/sway.conf"
start_sway "" sway 2
sway_pid=$!
ipc=
# shellcheck disable=SC2016 # expanded at exit
at_exit '[ -z "$ipc" ] || SWAYSOCK="$ipc" swaymsg exit >/dev/null 2>&1'
wait_for 30 sway_sockets >/dev/null || fail "sway did not start"
read -r ipc WAYLAND_DISPLAY < <(sway_sockets)
export WAYLAND_DISPLAY
unset SWAYSOCK XDG_CURRENT_DESKTOP DESKTOP_SESSION QT_QPA_PLATFORM DISPLAY

# The colour in the middle of an output, as RRGGBB.
colour() { # output
    grim -t ppm -o "$1" - 2>/dev/null | python3 -c '
import sys
data = sys.stdin.buffer.read()
parts = data.split(maxsplit=4)
width, height = int(parts[1]), int(parts[2])
pixels = parts[4]
at = 3 * ((height // 2) * width + width // 2)
print(pixels[at:at + 3].hex())'
}
both() { [ "$(colour HEADLESS-1)" = "$1" ] && [ "$(colour HEADLESS-2)" = "$1" ]; }
shows_ours() { both ff0000; }
shows_users() { both 00ff00; }
status() { timeout 30 "$program" --status 2>&1; }
state_is() { status | grep -qx "state: $1"; }
keepers() { pgrep -u "$(id -u)" -f -- '--keep-layer-background' || true; }
no_keeper() { [ -z "$(keepers)" ]; }

wait_for 30 shows_users || fail "swaybg drew nothing: $(colour HEADLESS-1)"

"$program" /s >"$work/program.log" 2>&1 &
first=$!
pids+=("$first")
wait_for 60 shows_ours || fail "the picture is not on both outputs: $(colour HEADLESS-1) $(colour HEADLESS-2)"
check "/s puts the picture over the user's background on every output" shows_ours

"$program" --stop --restore || fail "--stop --restore failed"
wait_for 30 shows_users || fail "the user's background did not come back"
check "Stop with the old wallpaper shows the user's background again" shows_users

"$program" --start || fail "--start failed"
wait_for 30 shows_ours || fail "Start put no picture up"
"$program" --stop || fail "--stop failed"
wait_for 30 state_is stopped || fail "the change did not stop: $(status)"
kill -TERM "$first"
wait "$first" || true
check "after Stop keeping the picture and the end, a keeper holds it" test -n "$(keepers)"
check "the picture is still on every output" shows_ours

"$program" >"$work/second.log" 2>&1 &
second=$!
pids+=("$second")
wait_for 60 no_keeper || fail "the next start left the keeper running: $(keepers)"
check "the next start takes the picture over" shows_ours
check "and keeps running" kill -0 "$second"

# The end of the session: the program goes first, sway after it.
kill -TERM "$second"
wait "$second" || true
SWAYSOCK=$ipc swaymsg exit >/dev/null 2>&1 || true
wait "$sway_pid" || true
ipc=
wait_for 30 no_keeper || fail "a keeper outlived the session: $(keepers)"
check "nothing of ours outlives the session" no_keeper

echo "$name: $failures failed"
[ "$failures" -eq 0 ]
