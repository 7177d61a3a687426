#!/usr/bin/env bash
# The Linux program's own window on Wayland, where a program learns neither
# whether its window can be minimised nor where it goes: on a headless sway
# without XWayland and without a bar (so no tray), "/s" with Qt left to pick
# its platform runs the change with no window at all; `--show` brings the
# window, a Wayland one, and so does a second start; the end signal ends the
# program as the end of the session does.
#   tests/e2e/wayland-window.sh LINUX_BUILD_DIR
# Skips (exit 0) while the program is not the Qt desktop program.
set -euo pipefail
build=$(cd "${1:?usage: $0 LINUX_BUILD_DIR}" && pwd)
program="$build/src/app/main/zarvo-desktop"
name=wayland-window
# shellcheck source=tests/lib/session.sh
source "$(dirname "$0")/../lib/session.sh"
require_qt_program "$program"
require_tools sway swaymsg swaybg convert python3

# sway refuses to run as root: there the whole test runs as nobody, from a
# copy that nobody can reach wherever the checkout is.
if [ "$(id -u)" -eq 0 ]; then
    begin_work
    copy_for_nobody "$work/copy" "$program"
    "${as_nobody[@]}" "$work/copy/tests/e2e/wayland-window.sh" "$work/copy/build"
    exit
fi

begin_work
private_session
fail() {
    echo "$name: $*" >&2
    for log in program sway; do
        [ -s "$work/$log.log" ] && { echo "--- $log.log" >&2; tail -n 30 "$work/$log.log" >&2; }
    done
    exit 1
}

# Pictures and settings; the interval is long enough that only the first
# change comes during the test.
mkdir -p "$work/pictures"
make_picture '#ff0000' "$work/pictures/a-red.bmp"
make_picture '#0000ff' "$work/pictures/b-blue.bmp"
write_settings "$work/pictures" 10 0

printf 'xwayland disable\noutput * resolution 640x480\n' >"$work/sway.conf"
start_sway
# shellcheck disable=SC2016 # expanded at exit
at_exit 'SWAYSOCK="$SWAYSOCK" swaymsg exit >/dev/null 2>&1'
SWAYSOCK=
wait_for 30 sway_sockets >/dev/null || fail "sway did not start"
read -r SWAYSOCK WAYLAND_DISPLAY < <(sway_sockets)
export SWAYSOCK WAYLAND_DISPLAY
echo "sway: $WAYLAND_DISPLAY"

# The program as a Wayland session starts it: Qt chooses its platform itself.
# sway's own socket, as sway hands it on, sets the wallpaper.
export XDG_CURRENT_DESKTOP=sway
unset QT_QPA_PLATFORM DISPLAY
# The windows of a process in sway's tree: "app_id shell visible" each.
windows() { # pid
    swaymsg -t get_tree | python3 -c '
import json, sys
pid = int(sys.argv[1])
def walk(node):
    if node.get("pid") == pid:
        print(node.get("app_id"), node.get("shell"), node.get("visible"))
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))' "$1"
}
status() { timeout 30 "$program" --status 2>&1; }
running() { status | grep -qx 'state: running'; }
# The first picture of the folder is on the desktop.
applied() { status | grep -q "^image: $work/pictures/" && pgrep -u "$(id -u)" -a swaybg | grep -q "$work/pictures/"; }

# How the window is asked for: the command line, or a second start, which
# ends at once (0) after it has passed the request on.
for way in "--show" "a second start"; do
    "$program" /s >"$work/program.log" 2>&1 &
    first=$!
    pids+=("$first")
    wait_for 60 running || fail "the program does not report that it runs: $(status || true)"
    kill -0 "$first" || fail "the program is gone"
    wait_for 30 applied || fail "no picture of the folder is on the desktop: $(status; pgrep -a swaybg || true)"
    check "/s without a tray runs with no window on Wayland" test -z "$(windows "$first")"

    if [ "$way" = --show ]; then
        "$program" --show || fail "--show failed"
    else
        "$program" || fail "the second start ended with $?"
    fi
    main_shown() { windows "$first" | grep -qx 'com.zarvo.Desktop xdg_shell True'; }
    wait_for 30 main_shown || fail "$way brought no window: $(windows "$first")"
    check "$way brings the window, a Wayland one" main_shown
    check "the program still runs" running

    kill -TERM "$first"
    code=0
    wait "$first" || code=$?
    check "the end signal ends it as the end of the session does (2)" test "$code" = 2
done

echo "$name: $failures failed"
[ "$failures" -eq 0 ]
