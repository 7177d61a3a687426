# Sourced by the end-to-end scripts of the Linux program: a private session
# (private-session.sh), one folder of pictures with a red and a blue one,
# settings that use it, and the helpers that read the root window.
# Expects: program, minutes (the interval). Sets: work, pids (killed at exit).
name=$(basename "$0" .sh)
if [ ! -x "$program" ]; then
    echo "$name: skipped: $program is not built"
    exit 0
fi
# Not grep -q: it stops at the first match, ldd may then die of the closed pipe,
# and pipefail would take that for "no Qt".
if ! ldd "$program" | grep libQt6Widgets >/dev/null; then
    echo "$name: skipped: the program is still the settings report (built without Qt)"
    exit 0
fi
for tool in Xvfb import xdotool convert; do
    if ! command -v "$tool" >/dev/null; then
        echo "$name: missing $tool (scripts/bootstrap installs it)" >&2
        exit 1
    fi
done

screen=800x600x24
# shellcheck source=tests/e2e/private-session.sh
source "$(dirname "${BASH_SOURCE[0]}")/private-session.sh"
export QT_QPA_PLATFORM=xcb

# One folder with a red and a blue picture, stretched over the screen; the
# interval is $minutes minutes.
mkdir -p "$work/pictures"
convert -size 64x48 xc:'#ff0000' -type TrueColor "BMP3:$work/pictures/a-red.bmp"
convert -size 64x48 xc:'#0000ff' -type TrueColor "BMP3:$work/pictures/b-blue.bmp"
write_settings "$work/pictures" 2 0 "$minutes"

pixel() { import -window root -crop 1x1+400+300 txt:- 2>/dev/null | tail -n 1; }
is_red() { pixel | grep -qiE "#FF0000( |$)|#FFFF00000000"; }
is_blue() { pixel | grep -qiE "#0000FF( |$)|#00000000FFFF"; }

