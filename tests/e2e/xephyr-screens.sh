#!/usr/bin/env bash
# PerScreen on plain X11 with two monitors of different sizes and
# orientations (Xephyr's Xinerama heads, nested in Xvfb): each monitor shows
# its own picture at its own place for every position, Next steps the whole
# set, --status names each screen's picture, and the old root picture comes
# back on both after Stop with the old wallpaper and after SIGTERM.
#   tests/e2e/xephyr-screens.sh LINUX_BUILD_DIR
# Skips (exit 0) while the program is not the Qt desktop program.
set -euo pipefail
build=$(cd "${1:?usage: $0 LINUX_BUILD_DIR}" && pwd)
program="$build/src/app/main/zarvo-desktop"
name=$(basename "$0" .sh)
# shellcheck source=tests/lib/session.sh
source "$(dirname "$0")/../lib/session.sh"
require_qt_program "$program"
require_tools Xvfb Xephyr openbox import feh convert python3

begin_work
private_session
export QT_QPA_PLATFORM=xcb
private_display 1280x720x24
# Heads at 0,0 (640x480, landscape) and 640,0 (480x640, portrait) of a
# 1120x640 root. The strip below the first head is on no monitor: what the
# server answers for it is not what anyone sees, so it is not looked at.
nested_heads 640x480 480x640
# With a window manager and no tray, /s leaves the window iconic, off the root.
window_manager

fail() { fail_with_logs "$@"; }

mkdir -p "$work/pictures"
# 4:3 pictures: they fill the landscape head and leave bars on the portrait one when fitted.
make_picture '#ff0000' "$work/pictures/a-red.bmp"
make_picture '#0000ff' "$work/pictures/b-blue.bmp"
make_picture '#00ff00' "$work/pictures/c-green.bmp"
convert -size 64x48 xc:'#ffff00' -type TrueColor "BMP3:$work/old.bmp"

color() { # x y: the root's pixel as RRGGBB
    import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | tail -n 1 | grep -oiE '#[0-9a-f]{6}' | head -n 1 | tr -d '#'
}
# Every place looked at, "x,y=RRGGBB" each; waits until the root shows it.
root_shows() {
    local spot x y
    for spot in "$@"; do
        x=${spot%%,*}
        y=${spot#*,}
        y=${y%%=*}
        [ "$(color "$x" "$y" | tr a-f A-F)" = "${spot#*=}" ] || return 1
    done
}
where() {
    local spot out=""
    for spot in "$@"; do
        out+="${spot%%=*}=$(color "${spot%%,*}" "$(echo "${spot#*,}" | cut -d= -f1)") "
    done
    echo "$out"
}
command() { timeout 30 "$program" "$@" >"$work/out" 2>"$work/err" || fail "$* failed: $(cat "$work/err")"; }
status_field() { # python expression on the JSON status s
    command --status --json
    python3 -c "import json, sys; s = json.load(open(sys.argv[1])); print($1)" "$work/out"
}
gone() { ! kill -0 "$1" 2>/dev/null; }

# Another program's root picture, as a user has it before the first start.
feh --no-fehbg --bg-tile "$work/old.bmp"
old_spots=("5,5=FFFF00" "320,240=FFFF00" "880,320=FFFF00" "1115,635=FFFF00")
wait_for 20 root_shows "${old_spots[@]}" || fail "feh did not put up the old picture: $(where "${old_spots[@]}")"

run() { # position, then the spots it must show
    local position=$1
    shift
    write_settings "$work/pictures" 10 0 0 "$position" '"PerScreen"=dword:00000001'
    "$program" /s >>"$work/program.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    wait_for 30 root_shows "$@" || fail "position $position: $(where "$@")"
    echo "ok: position $position: red on the landscape head, blue on the portrait one"
}
stop_by_term() {
    kill -TERM "$pid"
    wait_for 20 gone "$pid" || fail "the program did not end on SIGTERM"
    wait_for 20 root_shows "${old_spots[@]}" || fail "after SIGTERM: $(where "${old_spots[@]}")"
}

# Screen centres and each screen's top-left corner (the portrait one's bottom-right when stretched).
run 0 "320,240=FF0000" "880,320=0000FF" "5,5=000000" "645,5=000000"
stop_by_term
echo "ok: SIGTERM puts the old picture back on both heads"
run 1 "320,240=FF0000" "880,320=0000FF" "5,5=FF0000" "645,5=0000FF"
stop_by_term
run 3 "320,240=FF0000" "880,320=0000FF" "5,5=FF0000" "645,5=000000"
stop_by_term
run 4 "320,240=FF0000" "880,320=0000FF" "5,5=FF0000" "645,5=0000FF"
stop_by_term
run 2 "320,240=FF0000" "880,320=0000FF" "5,5=FF0000" "1115,635=0000FF"

[ "$(status_field 's["image"]')" = "$work/pictures/a-red.bmp" ] || fail "image: $(cat "$work/out")"
[ "$(status_field '" ".join(s["screens"])')" = "$work/pictures/a-red.bmp $work/pictures/b-blue.bmp" ] ||
    fail "screens: $(cat "$work/out")"
echo "ok: --status names each screen's picture"

command --next
wait_for 20 root_shows "320,240=00FF00" "880,320=FF0000" || fail "--next: $(where "320,240=00FF00" "880,320=FF0000")"
[ "$(status_field '" ".join(s["screens"])')" = "$work/pictures/c-green.bmp $work/pictures/a-red.bmp" ] ||
    fail "screens after --next: $(cat "$work/out")"
echo "ok: --next steps the whole set, the order coming round"

command --stop --restore
wait_for 20 root_shows "${old_spots[@]}" || fail "after --stop --restore: $(where "${old_spots[@]}")"
echo "ok: Stop with the old wallpaper puts it back on both heads"
kill -TERM "$pid"
wait_for 20 gone "$pid" || fail "the program did not end on SIGTERM"
echo "$name: ok"
