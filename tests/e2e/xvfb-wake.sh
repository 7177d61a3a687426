#!/usr/bin/env bash
# OnWake on: logind telling that the computer woke brings the next picture to
# the running program. logind stands in on a private bus that the program takes
# for the system bus.
#   tests/e2e/xvfb-wake.sh LINUX_BUILD_DIR
# Skips (exit 0) while the program is not the Qt desktop program.
set -euo pipefail
build=$(cd "${1:?usage: $0 LINUX_BUILD_DIR}" && pwd)
program="$build/src/app/main/zarvo-desktop"
stand_in="$build/tests/login_stand_in"

# Long enough that the countdown never changes the picture during the test.
minutes=10
# shellcheck source=tests/e2e/xvfb-setup.sh
source "$(dirname "$0")/xvfb-setup.sh"
require_tools dbus-daemon gdbus
fail() { fail_with_logs "$@"; }
[ -x "$stand_in" ] || fail "$stand_in is not built (it is built with the unit tests)"
sed -i 's/^"Version"=.*/&\n"OnWake"=dword:00000001/' "$XDG_CONFIG_HOME/zarvo-desktop/registry.reg"

# Two buses of the test's own: one as the system bus, one as the session's.
for bus in system session; do
    dbus-daemon --session --nofork --print-address=3 3>"$work/$bus.address" 2>"$work/$bus-bus.log" &
    pids+=($!)
    wait_for 10 test -s "$work/$bus.address" || fail "the $bus bus did not start"
done
DBUS_SYSTEM_BUS_ADDRESS=$(head -n 1 "$work/system.address")
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/session.address")
export DBUS_SYSTEM_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS
"$stand_in" >"$work/login.out" 2>"$work/login.log" &
pids+=($!)
wait_for 10 grep -qx ready "$work/login.out" || fail "the logind stand-in did not start"

"$program" /s >>"$work/program.log" 2>&1 &
pids+=($!)
wait_for 20 is_red || fail "the start did not put up the first picture: $(pixel)"

# Told again until the picture changes: the program may not listen yet. The
# tellings that follow within moments are one wake to it.
woke() {
    is_blue && return 0
    gdbus call --system --dest org.freedesktop.login1 --object-path /org/freedesktop/login1 \
        --method org.freedesktop.login1.Manager.Emit sleep >/dev/null
    return 1
}
wait_for 20 woke || fail "waking did not bring the next picture: $(pixel)"
echo "xvfb-wake: ok"
