#!/usr/bin/env bash
# Watch on: a picture copied into the listed folder while the change runs
# joins the rotation without a new Start, one deleted leaves it, and the
# status tells how many folders are watched.
#   tests/e2e/xvfb-watch.sh LINUX_BUILD_DIR
# Skips (exit 0) while the program is not the Qt desktop program.
set -euo pipefail
build=$(cd "${1:?usage: $0 LINUX_BUILD_DIR}" && pwd)
program="$build/src/app/main/zarvo-desktop"

# Long enough that the countdown never changes the picture during the test.
minutes=10
# shellcheck source=tests/e2e/xvfb-setup.sh
source "$(dirname "$0")/xvfb-setup.sh"

sed -i 's/^"Version"=.*/&\n"Watch"=dword:00000001/' "$XDG_CONFIG_HOME/zarvo-desktop/registry.reg"
is_green() { pixel | grep -qiE "#00FF00( |$)|#0000FFFF0000"; }

fail() { fail_with_logs "$@"; }
command() { timeout 30 "$program" "$@" >"$work/out" 2>"$work/err" || fail "$* failed: $(cat "$work/err")"; }
status_field() {
    command --status --json
    python3 -c 'import json, sys; print(json.load(open(sys.argv[1])).get(sys.argv[2]))' "$work/out" "$1"
}
count_is() { [ "$(status_field count)" = "$1" ]; }
watching() { [ "$(status_field watched)" = 1 ] && [ "$(status_field unwatched)" = 0 ]; }

"$program" /s >>"$work/program.log" 2>&1 &
pids+=($!)
wait_for 20 is_red || fail "the first start did not put up the first picture: $(pixel)"
wait_for 20 watching || fail "the listed folder is not watched: $(cat "$work/out")"
[ "$(status_field watch)" = 1 ] || fail "the status does not carry the setting: $(cat "$work/out")"

# Made elsewhere and moved in whole, as a browser saves a download.
make_picture '#00ff00' "$work/c-green.bmp"
mv "$work/c-green.bmp" "$work/pictures/"
wait_for 20 count_is 3 || fail "the new picture did not join: $(cat "$work/out")"
command --next
wait_for 20 is_blue || fail "--next did not change the picture: $(pixel)"
command --next
wait_for 20 is_green || fail "the new picture did not come at the end of the order: $(pixel)"

rm "$work/pictures/b-blue.bmp"
wait_for 20 count_is 2 || fail "the deleted picture stayed: $(cat "$work/out")"
command --next
wait_for 20 is_red || fail "--next after the deletion: $(pixel)"
command --next
wait_for 20 is_green || fail "the deleted picture came up again: $(pixel)"
echo "xvfb-watch: ok"
