#!/usr/bin/env bash
# A settings file written by hand after the program has written its own is
# the user's: the next start uses it as it stands, although it is shorter
# than what the program wrote, and keeps nothing aside.
#   tests/e2e/hand-edited-settings.sh LINUX_BUILD_DIR
# Skips (exit 0) while the program is not the Qt desktop program.
set -euo pipefail
build=$(cd "${1:?usage: $0 LINUX_BUILD_DIR}" && pwd)
program="$build/src/app/main/zarvo-desktop"

minutes=10
# shellcheck source=tests/e2e/xvfb-setup.sh
source "$(dirname "$0")/xvfb-setup.sh"
require_tools python3

settings="$XDG_CONFIG_HOME/zarvo-desktop/registry.reg"
fail() { fail_with_logs "$@"; }
ready() { timeout 10 "$program" --status >/dev/null 2>&1; }
is_yellow() { pixel | grep -qiE "#FFFF00( |$)|#FFFFFFFF0000"; }

# A first start without settings: the program writes its own file, and its
# record of that write beside it.
rm -f "$settings"
"$program" >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")
wait_for 20 ready || fail "the first start never answered --status"
grep -q '"Version"=dword:00012300' "$settings" || fail "the first start wrote no settings of its own"
[ -s "$settings.lock" ] || fail "no record of the program's own write beside the settings file"
kill "$first"
wait_for 10 gone "$first" || fail "the first start did not end"
wait "$first" || true
own_size=$(stat -c %s "$settings")

# The user's own, by hand: one folder with a yellow picture, 7 minutes.
mkdir -p "$work/mine"
make_picture '#ffff00' "$work/mine/yellow.bmp"
write_settings "$work/mine" 7 0
[ "$(stat -c %s "$settings")" -lt "$own_size" ] ||
    fail "the hand-written file is not shorter than the program's own, so it shows nothing here"

"$program" /s >"$work/second.log" 2>&1 &
pids+=($!)
wait_for 20 is_yellow || fail "the hand-written folder's picture is not up: $(pixel)"
timeout 30 "$program" --status --json >"$work/status.json" 2>"$work/status.err" ||
    fail "--status --json failed: $(cat "$work/status.err")"
python3 -c '
import json, sys
status = json.load(open(sys.argv[1]))
assert status["interval"] == 7 * 60, status
assert status["image"] == sys.argv[2] and status["count"] == 1, status
' "$work/status.json" "$work/mine/yellow.bmp" || fail "--status --json: $(cat "$work/status.json")"
kept=$(find "$XDG_CONFIG_HOME/zarvo-desktop" -name 'registry.reg.unreadable-*')
[ -z "$kept" ] || fail "the hand-written file was kept aside: $kept"
echo "$name: passed"
