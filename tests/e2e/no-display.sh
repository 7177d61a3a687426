#!/usr/bin/env bash
# The Linux program started where no display answers, as a login start can be
# when the display has gone: for each way of naming none (or one that nobody
# serves) it ends with code 5 and one line on standard error, never with Qt's
# abort; the command line still reaches a running copy without a display. With
# a notification service on the session bus the same line comes as a desktop
# notification; with none there the end does not wait for one.
#   tests/e2e/no-display.sh LINUX_BUILD_DIR
# Skips (exit 0) while the program is not the Qt desktop program.
set -euo pipefail
build=$(cd "${1:?usage: $0 LINUX_BUILD_DIR}" && pwd)
program="$build/src/app/main/zarvo-desktop"
stand_in="$build/tests/notification_stand_in"
name=no-display
# shellcheck source=tests/lib/session.sh
source "$(dirname "$0")/../lib/session.sh"
require_qt_program "$program"
require_tools dbus-daemon timeout
begin_work
private_session
[ -x "$stand_in" ] || { echo "$name: $stand_in is not built (it is built with the unit tests)" >&2; exit 1; }

message="Zarvo Desktop: no display to show its windows on (neither Wayland nor X11 is reachable)"
# An X display number no server listens on.
free=99
while [ -e "/tmp/.X11-unix/X$free" ] || [ -e "/tmp/.X$free-lock" ]; do
    free=$((free + 1))
done

# A session bus of the test's own, with no notification service on it yet.
dbus-daemon --session --nofork --print-address=3 3>"$work/bus" 2>"$work/bus.log" &
pids+=($!)
wait_for 10 test -s "$work/bus" || { echo "$name: the session bus did not start" >&2; exit 1; }
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS

# The start with "/s" and Qt's options after it, in the given environment,
# nothing else naming a display; a start that found one would run on, and the
# bound ends it.
start() { # label environment qt-options
    local code=0
    # shellcheck disable=SC2086 # one assignment or option a word
    env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE $2 \
        timeout 60 "$program" /s $3 >"$work/out" 2>"$work/err" || code=$?
    echo "$1: exit $code, standard error: $(head -c 400 "$work/err")"
    echo "$code" >"$work/code"
}
ended_without_display() { test "$(cat "$work/code")" = 5 && grep -qxF "$message" "$work/err"; }
said_only_that() { test "$(cat "$work/err")" = "$message"; }

# label | environment | Qt's options | whether the line is all it says (Qt
# warns first when it is Qt that finds nothing to use)
cases=(
    "nothing named|||yes"
    "an X display nobody serves|DISPLAY=:$free||yes"
    "a Wayland display nobody serves|WAYLAND_DISPLAY=zarvo-none||yes"
    "a Wayland display by a path nobody serves|WAYLAND_DISPLAY=$XDG_RUNTIME_DIR/zarvo-none||yes"
    "both, nobody serving either|WAYLAND_DISPLAY=zarvo-none DISPLAY=:$free||yes"
    "a Wayland session without its display|XDG_SESSION_TYPE=wayland||yes"
    "X11 asked for|QT_QPA_PLATFORM=xcb DISPLAY=:$free||yes"
    "Wayland asked for|QT_QPA_PLATFORM=wayland||yes"
    "Wayland, then X11 asked for|QT_QPA_PLATFORM=wayland;xcb||yes"
    "X11 asked for by option||-platform xcb -display :$free|yes"
    "a platform plugin that is not there|QT_QPA_PLATFORM=zarvo-none||no"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r label environment options alone <<<"$entry"
    start "$label" "$environment" "$options"
    check "$label: exit 5 with the reason on standard error" ended_without_display
    if [ "$alone" = yes ]; then
        check "$label: nothing else on standard error" said_only_that
    fi
done

# The command line talks to a running copy, not to a display.
code=0
env -u DISPLAY -u WAYLAND_DISPLAY "$program" --status >"$work/out" 2>"$work/err" || code=$?
check "--status without a display still answers that no copy runs (3)" test "$code" = 3
helps() { env -u DISPLAY -u WAYLAND_DISPLAY "$program" --help | grep -q '^Usage: '; }
check "--help needs no display" helps

# A notification service comes: the same line reaches it.
"$stand_in" >"$work/notifications" 2>"$work/stand-in.log" &
pids+=($!)
wait_for 10 grep -qx ready "$work/notifications" || { echo "$name: the notification stand-in did not start" >&2; cat "$work/stand-in.log" >&2; exit 1; }
start "with a notification service" "" ""
check "with a notification service: exit 5 with the reason on standard error" ended_without_display
expected=$(printf 'com.zarvo.Desktop\tcom.zarvo.Desktop\tZarvo Desktop\t%s' "${message#Zarvo Desktop: }")
notified() { grep -qxF "$expected" "$work/notifications"; }
check "the notification names the program and says why" wait_for 10 notified
echo "notifications: $(tail -n +2 "$work/notifications")"

echo "$name: $failures failed"
[ "$failures" -eq 0 ]
