#!/usr/bin/env bash
# A change of picture at 4K on a bare X display: Next (zarvo-desktop --next to
# the running program) until the root window's picture changes, side by side
# with feh --bg-fill on the same picture and display, alternating, RUNS times
# each (default 5); fill position, a 6000 x 4000 JPEG made with ImageMagick,
# Xvfb at 3840 x 2160. Prints each time, the best and median of each and the
# ratio of the medians (the program's / feh's). While the program's changes
# run, its settings window is shown and pinged the way a window manager does
# (_NET_WM_PING, answered by its event loop): the longest answer is the
# longest frame the window kept waiting during a change.
#   bench/change-4k.sh [RUNS]
# BUILD_DIR selects a build to use as it is configured (default: a Release
# build made in build/bench-release in the repo).
set -euo pipefail
runs=${1:-5}
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build/bench-release}
name=change-4k
# shellcheck source=tests/lib/session.sh
source "$repo/tests/lib/session.sh"
require_tools Xvfb xprop xdotool convert feh
if [ -z "${BUILD_DIR:-}" ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVO_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j2 --target zarvo-desktop ui_ping_probe >/dev/null
program="$build/src/app/main/zarvo-desktop"
probe="$build/bench/ui_ping_probe"

begin_work
private_session
export QT_QPA_PLATFORM=xcb
private_display 3840x2160x24
window_manager

# A photograph-like picture: smooth shading with grain, so the JPEG is as
# heavy to decode as a camera's.
mkdir -p "$work/pictures"
convert -size 6000x4000 gradient:'#304060'-'#e0b070' -attenuate 0.4 +noise Gaussian -quality 90 \
    "$work/pictures/a.jpg"
cp "$work/pictures/a.jpg" "$work/pictures/b.jpg"
# Filled, an interval of an hour: only the changes asked for fall in the run.
write_settings "$work/pictures" 0 1 0 4

root_pixmap() { xprop -root _XROOTPMAP_ID 2>/dev/null | awk '{ print $NF }'; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Milliseconds from now until the root picture is another than before.
until_changed() { # before start_ms
    while [ "$(root_pixmap)" = "$1" ]; do :; done
    echo $(($(now_ms) - $2))
}

"$program" /s >"$work/program.log" 2>&1 &
pids+=($!)
# The first picture is up once the scan has handed over to the countdown.
running() { "$program" --status 2>/dev/null | grep -q '^state: running'; }
wait_for 60 running || { echo "change-4k: the first wallpaper did not come" >&2; cat "$work/program.log" >&2; exit 1; }
wait_for 20 "$program" --show 2>/dev/null || { echo "change-4k: the window did not come forward" >&2; exit 1; }
window_id() { xdotool search --onlyvisible --name '^Zarvo Desktop$' 2>/dev/null | head -n 1; }
wait_for 20 window_id >/dev/null || { echo "change-4k: the window did not show" >&2; exit 1; }
window=$(window_id)

feh_times=()
program_times=()
for run in $(seq "$runs"); do
    before=$(root_pixmap)
    start=$(now_ms)
    feh --no-fehbg --bg-fill "$work/pictures/a.jpg"
    feh_times+=("$(until_changed "$before" "$start")")

    before=$(root_pixmap)
    "$probe" "$window" 60000 >"$work/ping.$run" &
    probing=$!
    sleep 0.5
    start=$(now_ms)
    "$program" --next
    program_times+=("$(until_changed "$before" "$start")")
    wait "$probing"
    echo "run $run: feh ${feh_times[-1]} ms, zarvo-desktop ${program_times[-1]} ms; window during the change: $(cat "$work/ping.$run")"
done

summary "feh --bg-fill" "${feh_times[@]}"
summary "zarvo-desktop --next" "${program_times[@]}"
awk -v p="$(median "${program_times[@]}")" -v f="$(median "${feh_times[@]}")" \
    'BEGIN { printf "ratio of the medians (zarvo-desktop / feh): %.2f\n", p / f }'
cat "$work"/ping.* | awk '{ if ($7 + 0 > worst) worst = $7 + 0 } END {
    printf "longest wait of the window during the changes: %.1f ms\n", worst }'
