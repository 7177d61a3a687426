#!/usr/bin/env bash
# The command line against the running Linux program on a private X display:
# each command's effect on the root window and on --status, the exit codes
# (0 done, 3 none running, 4 refused, 64 unknown option), and that no command
# ever opens a window of its own.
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
run() {
    local expected=$1 code=0
    shift
    timeout 30 "$program" "$@" >"$work/out" 2>"$work/err" || code=$?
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
status_is running || fail "--start does not show in --status"
run 4 --start

run 0 --show
wait_for 20 window_shown || fail "--show did not bring the window forward"
echo "xvfb-commands: passed"
