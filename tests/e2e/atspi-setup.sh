# Sourced after xvfb-setup.sh by the scripts that look at the program as a
# screen reader does: a session bus of the script's own with the accessibility
# bus on it, Qt told to speak to it, and the AT-SPI reader (atspi.py) that the
# checks call. Expects: work, pids, name, wait_for. Sets: atspi.
require_tools dbus-daemon gdbus /usr/libexec/at-spi-bus-launcher /usr/bin/python3
if ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    echo "$name: missing python3-pyatspi (scripts/bootstrap installs it)" >&2
    exit 1
fi
atspi="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/atspi.py"

dbus-daemon --session --nofork --print-address=3 3>"$work/bus" 2>"$work/bus.log" &
pids+=($!)
wait_for 10 test -s "$work/bus" || { echo "$name: the session bus did not start" >&2; exit 1; }
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS
# The launcher owns org.a11y.Bus and starts the accessibility bus, whose
# registry then starts on demand.
/usr/libexec/at-spi-bus-launcher >"$work/at-spi.log" 2>&1 &
pids+=($!)
a11y_bus_ready() { gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress >/dev/null 2>&1; }
wait_for 10 a11y_bus_ready || { echo "$name: the accessibility bus did not start: $(cat "$work/at-spi.log")" >&2; exit 1; }
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0

# The program on the accessibility bus, with a window of that title.
on_bus() { /usr/bin/python3 "$atspi" states "$1" >/dev/null 2>&1; }
# ROLE:NAME of the control with the focus.
focus_is() { [ "$(/usr/bin/python3 "$atspi" focused 2>/dev/null)" = "$1" ]; }
# The states of the first control of that name hold STATE.
has_state() { /usr/bin/python3 "$atspi" states "$1" 2>/dev/null | tr ' ' '\n' | grep -qx "$2"; }
lacks_state() { ! /usr/bin/python3 "$atspi" states "$1" 2>/dev/null | tr ' ' '\n' | grep -qx "$2"; }
text_is() { [ "$(/usr/bin/python3 "$atspi" text "$1" 2>/dev/null)" = "$2" ]; }
