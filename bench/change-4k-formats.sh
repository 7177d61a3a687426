#!/usr/bin/env bash
# A change of picture at 4K on a bare X display from a 24-megapixel PNG and
# WebP picture, measured as change-4k.sh measures a JPEG: Next (zarvo-desktop
# --next to the running program) until the root window's picture changes,
# side by side with feh --bg-fill on the same file and display, alternating,
# RUNS times each (default 5); fill position, 6000 x 4000 pictures made with
# ImageMagick (a lossy WebP at quality 90, a PNG of 8-bit RGB), Xvfb at
# 3840 x 2160. For each format, prints each time, the best and median of each
# and the ratio of the medians (the program's / feh's), and the load average
# before and after.
#   bench/change-4k-formats.sh [RUNS]
# BUILD_DIR selects a build to use as it is configured (default: a Release
# build made in build/bench-release in the repo).
set -euo pipefail
runs=${1:-5}
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build/bench-release}
name=change-4k-formats
# shellcheck source=tests/lib/session.sh
source "$repo/tests/lib/session.sh"
require_tools Xvfb xprop convert feh
if [ -z "${BUILD_DIR:-}" ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVO_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j2 --target zarvo-desktop >/dev/null
program="$build/src/app/main/zarvo-desktop"

begin_work
private_session
export QT_QPA_PLATFORM=xcb
private_display 3840x2160x24
window_manager

# A photograph-like picture: smooth shading with grain, as heavy to decode
# as a camera's.
convert -size 6000x4000 gradient:'#304060'-'#e0b070' -attenuate 0.4 +noise Gaussian "$work/photo.ppm"

root_pixmap() { xprop -root _XROOTPMAP_ID 2>/dev/null | awk '{ print $NF }'; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Milliseconds from now until the root picture is another than before.
until_changed() { # before start_ms
    while [ "$(root_pixmap)" = "$1" ]; do :; done
    echo $(($(now_ms) - $2))
}
running() { "$program" --status 2>/dev/null | grep -q '^state: running'; }

for format in png webp; do
    folder="$work/$format"
    mkdir -p "$folder"
    case $format in
    png) convert "$work/photo.ppm" -type TrueColor -depth 8 "PNG24:$folder/a.png" ;;
    webp) convert "$work/photo.ppm" -quality 90 "$folder/a.webp" ;;
    esac
    cp "$folder/a.$format" "$folder/b.$format"
    echo "$format: $(du -h "$folder/a.$format" | cut -f 1)B a picture"
    # Filled, an interval of an hour: only the changes asked for fall in the
    # run; the Options' more formats on.
    write_settings "$folder" 0 1 0 4 '"Formats"=dword:00000001'

    "$program" /s >"$work/program-$format.log" 2>&1 &
    program_pid=$!
    pids+=("$program_pid")
    # The first picture is up once the scan has handed over to the countdown.
    wait_for 120 running || {
        echo "$name: the first $format wallpaper did not come" >&2
        cat "$work/program-$format.log" >&2
        exit 1
    }

    echo "load average before: $(cut -d ' ' -f 1-3 /proc/loadavg)"
    feh_times=()
    program_times=()
    for run in $(seq "$runs"); do
        before=$(root_pixmap)
        start=$(now_ms)
        feh --no-fehbg --bg-fill "$folder/a.$format"
        feh_times+=("$(until_changed "$before" "$start")")

        before=$(root_pixmap)
        start=$(now_ms)
        "$program" --next
        program_times+=("$(until_changed "$before" "$start")")
        echo "$format run $run: feh ${feh_times[-1]} ms, zarvo-desktop ${program_times[-1]} ms"
    done
    echo "load average after: $(cut -d ' ' -f 1-3 /proc/loadavg)"

    summary "$format: feh --bg-fill" "${feh_times[@]}"
    summary "$format: zarvo-desktop --next" "${program_times[@]}"
    awk -v p="$(median "${program_times[@]}")" -v f="$(median "${feh_times[@]}")" -v format="$format" \
        'BEGIN { printf "%s: ratio of the medians (zarvo-desktop / feh): %.2f\n", format, p / f }'

    # Ended before the next format's program starts, which would otherwise
    # hand its start to this one.
    kill "$program_pid"
    wait "$program_pid" 2>/dev/null || true
done
