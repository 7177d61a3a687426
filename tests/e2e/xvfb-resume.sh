#!/usr/bin/env bash
# Resume on: a Stop and Start in the running program, and a new start of the
# program, go on with the picture after the one shown last.
#   tests/e2e/xvfb-resume.sh LINUX_BUILD_DIR
# Skips (exit 0) while the program is not the Qt desktop program.
set -euo pipefail
build=$(cd "${1:?usage: $0 LINUX_BUILD_DIR}" && pwd)
program="$build/src/app/main/zarvo-desktop"

# Long enough that the countdown never changes the picture during the test.
minutes=10
# shellcheck source=tests/e2e/xvfb-setup.sh
source "$(dirname "$0")/xvfb-setup.sh"

# The record of where the change stopped stays inside the work folder.
export XDG_STATE_HOME="$HOME/.local/state"
# A third picture, so that going on differs from starting again.
make_picture '#00ff00' "$work/pictures/c-green.bmp"
is_green() { pixel | grep -qiE "#00FF00( |$)|#0000FFFF0000"; }
sed -i 's/^"Version"=.*/&\n"Resume"=dword:00000001/' "$XDG_CONFIG_HOME/zarvo-desktop/registry.reg"

fail() { fail_with_logs "$@"; }
command() { timeout 30 "$program" "$@" >"$work/out" 2>"$work/err" || fail "$* failed: $(cat "$work/err")"; }
shown() {
    command --status --json
    python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["image"])' "$work/out"
}
start_program() {
    "$program" /s >>"$work/program.log" 2>&1 &
    pid=$!
    pids+=("$pid")
}

start_program
wait_for 20 is_red || fail "the first start did not put up the first picture: $(pixel)"
command --next
wait_for 20 is_blue || fail "--next did not change the picture: $(pixel)"

command --stop
command --start
wait_for 20 is_green || fail "a Start did not go on after the picture shown last: $(pixel)"
[ "$(shown)" = "$work/pictures/c-green.bmp" ] || fail "image after the Start: $(shown)"
command --previous
wait_for 20 is_blue || fail "--previous did not change the picture: $(pixel)"

kill -TERM "$pid"
wait_for 20 gone "$pid" || fail "the program did not end on SIGTERM"
[ -f "$XDG_STATE_HOME/zarvo-desktop/resume" ] || fail "no record in the state folder"
start_program
wait_for 20 is_green || fail "a new start did not go on after the picture shown last: $(pixel)"
[ "$(shown)" = "$work/pictures/c-green.bmp" ] || fail "image after the new start: $(shown)"
echo "xvfb-resume: ok"
