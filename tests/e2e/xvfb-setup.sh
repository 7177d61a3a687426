# Sourced by the end-to-end scripts of the Linux program: a work folder and a
# private session (home, runtime folder, Xvfb display) removed at exit, one
# folder of pictures with a red and a blue one, settings that use it, and the
# helpers that read the root window.
# Expects: program, minutes (the interval). Sets: work, pids (killed at exit).
name=$(basename "$0" .sh)
# shellcheck source=tests/lib/session.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/session.sh"
require_qt_program "$program"
require_tools Xvfb import xdotool convert

begin_work
private_session
export QT_QPA_PLATFORM=xcb
private_display 800x600x24
window_manager

# One folder with a red and a blue picture, stretched over the screen, every
# setting written; the interval is $minutes minutes.
mkdir -p "$work/pictures"
make_picture '#ff0000' "$work/pictures/a-red.bmp"
make_picture '#0000ff' "$work/pictures/b-blue.bmp"
write_settings "$work/pictures" "$minutes" 0

pixel() { import -window root -crop 1x1+400+300 txt:- 2>/dev/null | tail -n 1; }
is_red() { pixel | grep -qiE "#FF0000( |$)|#FFFF00000000"; }
is_blue() { pixel | grep -qiE "#0000FF( |$)|#00000000FFFF"; }
window_shown() { xdotool search --onlyvisible --name '^Zarvo Desktop$' >/dev/null 2>&1; }
gone() { ! kill -0 "$1" 2>/dev/null; }
