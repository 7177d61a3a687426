#!/usr/bin/env bash
# The Linux program end to end on a private X display with a window manager:
# "/s" with prepared settings changes the root window's picture within seconds
# and, as there is no tray yet, leaves the window iconic; a second start exits 0
# and brings the first one's window forward; Hide minimises it. Then a tray
# starts, and Hide hides the window. The first is ended;
# then the same beside someone squatting the guard's folder.
#   tests/e2e/xvfb-program.sh LINUX_BUILD_DIR
# Skips (exit 0) while the program is not the Qt desktop program.
set -euo pipefail
build=$(cd "${1:?usage: $0 LINUX_BUILD_DIR}" && pwd)
program="$build/src/app/main/zarvo-desktop"

# The interval: hours and minutes 0 make the shortest, 30 seconds.
minutes=0
# shellcheck source=tests/e2e/xvfb-setup.sh
source "$(dirname "$0")/xvfb-setup.sh"
require_tools openbox trayer xprop xwininfo
# shellcheck source=tests/e2e/xvfb-window.sh
source "$(dirname "$0")/xvfb-window.sh"

echo "root before: $(pixel)"
"$program" /s >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")
if ! wait_for 20 is_red; then
    echo "xvfb-program: the root window did not turn red: $(pixel)" >&2
    import -window root "${ZARVO_E2E_SHOT:-/dev/null}" 2>/dev/null || true
    cat "$work/first.log" >&2
    exit 1
fi
echo "root after /s: $(pixel)"
# The next picture comes when the countdown runs out: 30 seconds and one tick.
if ! wait_for 60 is_blue; then
    echo "xvfb-program: the root window did not change after the interval: $(pixel)" >&2
    cat "$work/first.log" >&2
    exit 1
fi
echo "root after the interval: $(pixel)"
# No tray: the running program stays reachable as an iconic window.
if ! state_is Iconic; then
    echo "xvfb-program: without a tray /s left the window $(window_state), not Iconic" >&2
    exit 1
fi

bring_forward
kill -0 "$first" || { echo "xvfb-program: the first instance is gone" >&2; exit 1; }
if ! hide_gives Iconic; then
    echo "xvfb-program: without a tray Hide left the window $(window_state), not Iconic" >&2
    exit 1
fi

# A tray appears: it announces itself on the display, the program hears it
# and from then on Hide puts the window away into it. Until the program has
# heard it, Hide still minimises: each try brings the window back first.
trayer --expand false --SetDockType false --SetPartialStrut false >"$work/trayer.log" 2>&1 &
pids+=($!)
tray_running() { xdotool search --classname '^trayer$' >/dev/null 2>&1; }
if ! wait_for 10 tray_running; then
    echo "xvfb-program: trayer did not start" >&2
    cat "$work/trayer.log" >&2
    exit 1
fi
hidden=no
for _ in 1 2 3 4 5 6; do
    bring_forward
    if hide_gives Withdrawn; then
        hidden=yes
        break
    fi
done
if [ "$hidden" != yes ]; then
    echo "xvfb-program: with a tray Hide left the window $(window_state), not hidden" >&2
    exit 1
fi
kill -0 "$first" || { echo "xvfb-program: the first instance is gone" >&2; exit 1; }

# SIGTERM is the end of the session: the program goes by itself, with 2, even
# though its restore finds nothing to put back on this display and says so.
kill "$first"
wait_for 10 bash -c "! kill -0 $first 2>/dev/null" || { echo "xvfb-program: the first did not end" >&2; exit 1; }
set +e
wait "$first"
ended=$?
set -e
if [ "$ended" -ne 2 ]; then
    echo "xvfb-program: the first ended with $ended, not 2" >&2
    cat "$work/first.log" >&2
    exit 1
fi

# Without a runtime folder, someone got to the guard's folder in the temporary
# directory first (open to all, a listener in it that answers "ok" to
# anything): the program still starts, in a folder of its own, tells that
# listener nothing, and a second start brings its window forward.
unset XDG_RUNTIME_DIR XDG_SESSION_ID
export TMPDIR="$work/tmp"
session="${DISPLAY//[^a-zA-Z0-9]/_}"
squatted="$TMPDIR/zarvo-desktop-$(id -u)"
mkdir -p "$squatted" && chmod 777 "$squatted"
"$build/tests/squatting_listener" "$squatted/zarvo-desktop-$session.sock" "$work/squatter.log" &
pids+=($!)
wait_for 10 test -e "$work/squatter.log" || { echo "xvfb-program: the squatter did not start" >&2; exit 1; }
"$program" /s >"$work/squatted.log" 2>&1 &
squatted_first=$!
pids+=("$squatted_first")
if ! wait_for 20 test -S "$HOME/.cache/zarvo-desktop/zarvo-desktop-$session.sock"; then
    echo "xvfb-program: with a squatted folder the guard is not in the user's cache folder" >&2
    cat "$work/squatted.log" >&2
    exit 1
fi
echo "xvfb-program: beside a squatter"
# The guard listens before the window exists, and until it does a second
# start is told the window cannot be shown; --status answers once it can.
ready() { timeout 10 "$program" --status >/dev/null 2>&1; }
wait_for 20 ready || { echo "xvfb-program: with a squatted folder the first never became ready" >&2; exit 1; }
bring_forward
kill -0 "$squatted_first" || { echo "xvfb-program: with a squatted folder the first is gone" >&2; exit 1; }
if [ -s "$work/squatter.log" ]; then
    echo "xvfb-program: the squatting listener was spoken to" >&2
    exit 1
fi
kill "$squatted_first"
echo "xvfb-program: passed"
