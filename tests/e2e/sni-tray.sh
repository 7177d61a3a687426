#!/usr/bin/env bash
# The Linux program beside a StatusNotifierItem host that starts after it, as
# a bar can at login: "/s" on a private session bus with no tray leaves the
# window iconic; then sway starts headless with its bar, which is the watcher
# and the host; the program's item registers with the watcher, Hide hides the
# window, the item's Activate through D-Bus shows it again and its ContextMenu
# pops up the program's menu; the menu as a host draws it pauses the program.
#   tests/e2e/sni-tray.sh LINUX_BUILD_DIR
# Skips (exit 0) while the program is not the Qt desktop program.
set -euo pipefail
build=$(cd "${1:?usage: $0 LINUX_BUILD_DIR}" && pwd)
program="$build/src/app/main/zarvo-desktop"

for tool in sway swaybar dbus-daemon gdbus; do
    if ! command -v "$tool" >/dev/null; then
        echo "sni-tray: missing $tool (scripts/bootstrap installs it)" >&2
        exit 1
    fi
done
# sway refuses to run as root: there the whole test runs as nobody, so that
# the bar, the program and their bus belong to one user, from a copy that
# nobody can reach wherever the checkout is.
if [ "$(id -u)" -eq 0 ] && [ -x "$program" ]; then
    name=sni-tray
    # shellcheck source=tests/lib/session.sh
    source "$(dirname "$0")/../lib/session.sh"
    begin_work
    copy_for_nobody "$work/copy" "$program"
    "${as_nobody[@]}" "$work/copy/tests/e2e/sni-tray.sh" "$work/copy/build"
    exit
fi

# The interval: one minute, so that no change comes while the test looks.
minutes=1
# shellcheck source=tests/e2e/xvfb-setup.sh
source "$(dirname "$0")/xvfb-setup.sh"
# shellcheck source=tests/e2e/xvfb-window.sh
source "$(dirname "$0")/xvfb-window.sh"
fail() {
    echo "sni-tray: $*" >&2
    for log in first sway; do
        [ -s "$work/$log.log" ] && { echo "--- $log.log" >&2; tail -n 20 "$work/$log.log" >&2; }
    done
    exit 1
}

dbus-daemon --session --nofork --print-address=3 3>"$work/bus" 2>"$work/bus.log" &
pids+=($!)
wait_for 10 test -s "$work/bus" || fail "the session bus did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS

"$program" /s >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")
wait_for 20 is_red || fail "/s did not change the picture: $(pixel)"
wait_for 10 state_is Iconic || fail "without a tray /s left the window $(window_state), not Iconic"

# The bar comes: a sway of the test's own, on no screen, with one bar.
mkdir -p "$work/sway-run" && chmod 700 "$work/sway-run"
printf 'output * resolution 320x240\nbar {\n    status_command true\n}\n' >"$work/sway.conf"
env -u DISPLAY XDG_RUNTIME_DIR="$work/sway-run" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
pids+=($!)
watcher_get() {
    gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher "$1" 2>/dev/null
}
item_registered() { watcher_get RegisteredStatusNotifierItems | grep -q "StatusNotifierItem-$first-"; }
wait_for 30 item_registered ||
    fail "the item is not among the watcher's: $(watcher_get RegisteredStatusNotifierItems || echo 'no watcher')"
item=$(watcher_get RegisteredStatusNotifierItems | grep -o "org\.kde\.StatusNotifierItem-$first-[0-9]*" | head -n 1)
item_call() { # method, arguments...
    local method=$1
    shift
    gdbus call --session --dest "$item" --object-path /StatusNotifierItem --method "org.kde.StatusNotifierItem.$method" "$@"
}
item_get() {
    gdbus call --session --dest "$item" --object-path /StatusNotifierItem \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem "$1"
}
# What a host draws: the icon at each stored size, and the name in the tip.
pixmaps=$(item_get IconPixmap)
for size in 16 32 48; do
    grep -q "($size, $size, " <<<"$pixmaps" || fail "no ${size}x$size picture in IconPixmap: ${pixmaps:0:200}"
done
item_get ToolTip | grep -q "'Zarvo Desktop'" || fail "the tip does not name the program: $(item_get ToolTip)"
[ "$(item_get Status)" = "(<'Active'>,)" ] || fail "the item is not Active: $(item_get Status)"

# A tray now: Hide puts the window away.
bring_forward
hide_gives Withdrawn || fail "with a StatusNotifierItem host Hide left the window $(window_state), not hidden"
kill -0 "$first" || fail "the program is gone"

# A click on the item in the bar brings it back.
item_call Activate 0 0 >/dev/null
wait_for 10 window_shown || fail "Activate left the window $(window_state)"

# The host's menu request pops up the program's own menu.
popup_shown() { xdotool search --onlyvisible --classname '^zarvo-desktop$' 2>/dev/null | grep -vx "$(main_window)" >/dev/null; }
popup_shown && fail "a second window is shown before the menu was asked for"
item_call ContextMenu 0 0 >/dev/null
wait_for 10 popup_shown || fail "ContextMenu popped up no menu"
xdotool key Escape
popup_gone() { ! popup_shown; }
wait_for 10 popup_gone || fail "the menu did not close"

# A host that draws the menu itself (GNOME's AppIndicator extension) lays out
# the program's menu of the moment, and a choice in it is the menu's choice.
menu_call() { # method, arguments...
    local method=$1
    shift
    gdbus call --session --dest "$item" --object-path /MenuBar --method "com.canonical.dbusmenu.$method" "$@"
}
[ "$(item_get Menu)" = "(<objectpath '/MenuBar'>,)" ] || fail "the item names no menu: $(item_get Menu)"
layout=$(menu_call GetLayout 0 'int32 -1' '[]')
for label in Stop Pause Next Previous Exit; do
    grep -q "'label': <'$label'>" <<<"$layout" || fail "no $label in the host's menu: $layout"
done
status_is() { timeout 30 "$program" --status 2>/dev/null | grep -qx "state: $1"; }
status_is running || fail "the program is not running: $("$program" --status 2>&1)"
menu_call Event 1117 clicked '<0>' 0 >/dev/null
wait_for 10 status_is paused || fail "Pause in the host's menu left the program $("$program" --status 2>&1)"
menu_call GetLayout 0 'int32 -1' '[]' | grep -q "'label': <'Resume'>" || fail "the host's menu does not offer Resume once paused"
echo "sni-tray: passed"
