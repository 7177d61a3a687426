#!/usr/bin/env bash
# The command line against the running Linux program on a private X display:
# each command's effect on the root window and on --status, the exit codes
# (0 done, 3 none running, 4 refused, 64 unknown option), that no command
# ever opens a window of its own, and that --status is answered while a
# message box of the program is open.
#   tests/e2e/xvfb-commands.sh LINUX_BUILD_DIR
# Skips (exit 0) while the program is not the Qt desktop program.
set -euo pipefail
build=$(cd "${1:?usage: $0 LINUX_BUILD_DIR}" && pwd)
program="$build/src/app/main/zarvo-desktop"

# Long enough that the countdown never changes the picture during the test.
minutes=10
# shellcheck source=tests/e2e/xvfb-setup.sh
source "$(dirname "$0")/xvfb-setup.sh"

fail() {
    echo "xvfb-commands: $*" >&2
    [ -f "$work/program.log" ] && cat "$work/program.log" >&2
    exit 1
}
# run EXPECTED_CODE ARGUMENTS...: the command's output is left in $work/out and $work/err.
# A command that takes longer than $limit seconds (30 unless set) counts as hung.
run() {
    local expected=$1 code=0
    shift
    timeout "${limit:-30}" "$program" "$@" >"$work/out" 2>"$work/err" || code=$?
    [ "$code" -eq "$expected" ] || fail "$* exited $code, not $expected: $(cat "$work/err")"
}
field() { grep "^$1: " "$work/out" | cut -d' ' -f2-; }
status_is() {
    run 0 --status
    [ "$(field state)" = "$1" ]
}

# Without a display, and without a running instance.
(unset DISPLAY && run 0 --help && grep -q -- "--status" "$work/out") || fail "--help needs a display"
(unset DISPLAY && run 0 --version && grep -q "Zarvo Desktop" "$work/out") || fail "--version needs a display"
for command in --next --previous --pause --resume --start --stop --show --status; do
    run 3 "$command"
done
run 64 --nonsense
grep -q "Usage" "$work/err" || fail "no usage for an unknown option"
run 64 --next --json

# The user's wallpaper before the first start, set by another program.
require_tools feh
mkdir -p "$work/before"
make_picture '#00ff00' "$work/before/green.bmp"
is_green() { pixel | grep -qiE "#00FF00( |$)|#0000FFFF0000"; }
feh --no-fehbg --bg-center "$work/before/green.bmp"
wait_for 10 is_green || fail "feh did not put up the user's picture: $(pixel)"

"$program" /s >"$work/program.log" 2>&1 &
pids+=($!)
wait_for 20 is_red || fail "the program did not put up the first picture: $(pixel)"

run 0 --status
[ "$(field state)" = running ] || fail "state after the start: $(cat "$work/out")"
[ "$(field image)" = "$work/pictures/a-red.bmp" ] || fail "image: $(field image)"
[ "$(field count)" = 2 ] || fail "count: $(field count)"
[ "$(field interval)" = 600 ] || fail "interval: $(field interval)"
[ "$(field position)" = stretch ] || fail "position: $(field position)"
[ "$(field order)" = sequential ] || fail "order: $(field order)"
remaining=$(field remaining)
if ! [[ "$remaining" =~ ^[0-9]+$ ]] || [ "$remaining" -gt 600 ]; then
    fail "remaining: $remaining"
fi

run 0 --next
wait_for 20 is_blue || fail "--next did not change the root window: $(pixel)"
run 0 --previous
wait_for 20 is_red || fail "--previous did not change the root window: $(pixel)"

run 0 --pause
status_is paused || fail "--pause does not show in --status: $(cat "$work/out")"
run 4 --pause
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "a refusal is not one line: $(cat "$work/err")"
run 0 --resume
status_is running || fail "--resume does not show in --status: $(cat "$work/out")"
run 4 --resume

run 0 --status --json
python3 -c '
import json, sys
status = json.load(open(sys.argv[1]))
assert status["state"] == "running", status
assert status["image"].endswith(".bmp") and status["count"] == 2 and status["interval"] == 600, status
assert isinstance(status["remaining"], int) and status["position"] == "stretch", status
' "$work/out" || fail "--status --json: $(cat "$work/out")"

if window_shown; then
    fail "a command opened a window"
fi

# A plain --stop asks nothing and leaves the picture.
before=$(pixel)
run 0 --stop
status_is stopped || fail "--stop does not show in --status"
[ "$(pixel)" = "$before" ] || fail "--stop changed the picture: $(pixel)"
window_shown && fail "--stop showed a window or a question"
for command in --next --previous --pause --resume --stop; do
    run 4 "$command"
done

# --stop --restore puts back what was there before the first start, also once stopped.
run 0 --stop --restore
wait_for 20 is_green || fail "--stop --restore did not restore: $(pixel)"
run 4 --stop --restore
window_shown && fail "--stop --restore showed a window or a question"

run 0 --start
wait_for 20 is_red || fail "--start did not put up a picture: $(pixel)"
# The scan hands over to the countdown just after its picture is up.
wait_for 20 status_is running || fail "--start does not show in --status: $(cat "$work/out")"
run 4 --start

run 0 --show
wait_for 20 window_shown || fail "--show did not bring the window forward"

# --status is answered while a message box of the program is open: the Stop
# question asked from the window, and a picture's error that a --next waits
# for. The box has the main window's title; it is the other managed window.
# shellcheck source=tests/e2e/xvfb-window.sh
source "$(dirname "$0")/xvfb-window.sh"
main=$(main_window) || fail "no main window after --show"
box_window() {
    local id
    for id in $(xdotool search --onlyvisible --name '^Zarvo Desktop$' 2>/dev/null); do
        if [ "$id" != "$main" ] && xprop -id "$id" WM_STATE 2>/dev/null | grep -q 'window state: Normal'; then
            echo "$id"
            return 0
        fi
    done
    return 1
}
no_box() { ! box_window >/dev/null; }
# Escape answers the box: No to a question, OK to an error.
close_box() {
    local box
    box=$(box_window) || fail "the message box closed before it was answered"
    xdotool windowactivate --sync "$box" key Escape
    wait_for 10 no_box || fail "the message box did not close"
}
# Presses Start/Stop (63, 216 and 43 by 14 of the dialog's 311 by 274 units)
# until the question comes: a press can come before the window takes clicks.
ask_stop() {
    local w h
    read -r w h < <(xwininfo -id "$main" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
    for _ in 1 2 3 4 5; do
        xdotool mousemove --window "$main" $((169 * w / 622)) $((223 * h / 274)) click 1
        wait_for 3 box_window >/dev/null && return 0
    done
    return 1
}

ask_stop || fail "Stop did not ask whether to restore the wallpaper"
limit=10 run 0 --status
[ "$(field state)" = stopped ] || fail "--status during the Stop question: $(cat "$work/out")"
box_window >/dev/null || fail "the Stop question closed before --status was answered"
close_box

# A picture that cannot be read: its error box holds the --next that reached
# it, and every other request is still answered meanwhile.
# The window covers the root's middle now: the picture is read from --status.
printf 'BM but not a picture' >"$work/pictures/c-broken.bmp"
shows() {
    run 0 --status
    [ "$(field image)" = "$work/pictures/$1" ]
}
run 0 --start
wait_for 20 shows a-red.bmp || fail "--start did not put up the first picture: $(cat "$work/out")"
# The picture is up just before the scan hands over to the countdown.
wait_for 20 status_is running || fail "--start does not show in --status: $(cat "$work/out")"
run 0 --next
shows b-blue.bmp || fail "--next did not go to the next picture: $(cat "$work/out")"
timeout 60 "$program" --next >"$work/next.out" 2>"$work/next.err" &
next=$!
wait_for 20 box_window >/dev/null || fail "no message box for the broken picture"
# Answered at once, not once the waiting --next gives up (after 15 s).
for _ in 1 2 3; do
    limit=10 run 0 --status
    if [ "$(field state)" != running ] || [ "$(field count)" != 3 ]; then
        fail "--status during the error box: $(cat "$work/out")"
    fi
done
limit=10 run 0 --status --json
box_window >/dev/null || fail "the error box closed before --status was answered"
close_box
code=0
wait "$next" || code=$?
if [ "$code" -ne 4 ] || ! grep -q "no picture could be shown" "$work/next.err"; then
    fail "--next onto the broken picture exited $code: $(cat "$work/next.err")"
fi
echo "xvfb-commands: passed"
