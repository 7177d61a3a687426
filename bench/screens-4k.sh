#!/usr/bin/env bash
# A picture for each of two 3840 x 2160 monitors (Xephyr's two Xinerama heads
# in a private Xvfb), fill position, 6000 x 4000 photograph-like JPEGs:
#   1. the scheduled change: from the countdown's zero to both monitors'
#      pixels changed, for RUNS changes of a one-minute interval (the zero
#      falls 60 s after the first picture is seen; the next change is prepared
#      ahead while the countdown runs);
#   2. --next with the next set prepared, against feh --bg-fill with the same
#      two pictures (one per head), alternating, RUNS times each; the ratio of
#      the medians (the program's / feh's) last.
# Pixels are watched one at a time with XGetImage (bench/root_pixels.cpp).
#   bench/screens-4k.sh [RUNS]
# BUILD_DIR selects a build to use as it is configured (default: a Release
# build made in build/bench-release in the repo).
set -euo pipefail
runs=${1:-3}
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build/bench-release}
name=screens-4k
# shellcheck source=tests/lib/session.sh
source "$repo/tests/lib/session.sh"
require_tools Xvfb Xephyr convert feh
if [ -z "${BUILD_DIR:-}" ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVO_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j2 --target zarvo-desktop root_pixels >/dev/null
program="$build/src/app/main/zarvo-desktop"
watch="$build/bench/root_pixels"

begin_work
private_session
export QT_QPA_PLATFORM=xcb
private_display 7680x2160x24
nested_heads 3840x2160 3840x2160
window_manager

# Photograph-like pictures of four hues, as heavy to decode as a camera's.
mkdir -p "$work/pictures"
hue=0
for picture in a b c d; do
    convert -size 6000x4000 gradient:"hsl($hue,60%,30%)"-"hsl($((hue + 30)),60%,70%)" -attenuate 0.4 \
        +noise Gaussian -quality 90 "$work/pictures/$picture.jpg"
    hue=$((hue + 90))
done
write_settings "$work/pictures" 1 0 0 4 '"PerScreen"=dword:00000001'

left="1920,1080"
right="5760,1080"
now_ms() { echo $(($(date +%s%N) / 1000000)); }
colors() { "$watch" 0 "$left?" "$right?" | cut -d' ' -f2-3; }
# Waits until both watched pixels differ from what they show now; prints the time seen.
changed_from() { # left-colour right-colour
    "$watch" 120000 "$left!=$1" "$right!=$2" | cut -d' ' -f1
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
read -r l r <<<"$(colors)"
"$program" /s >"$work/program.log" 2>&1 &
pids+=($!)
first=$(changed_from "$l" "$r")
echo "first pictures seen; the countdown runs"

# The first countdown runs from the hand-over, just after the first pictures,
# and falls due 60 s later; each later one starts once a change is made and
# counts its 60 s from its first whole second, so it falls due 61 s after it.
scheduled=()
due_after=60000
for run in $(seq "$runs"); do
    read -r l r <<<"$(colors)"
    seen=$(changed_from "$l" "$r")
    scheduled+=("$((seen - first - due_after))")
    echo "scheduled change $run: ${scheduled[-1]} ms after the countdown's zero"
    first=$seen
    due_after=61000
done
summary "scheduled change, zero to both monitors" "${scheduled[@]}"

feh_times=()
next_times=()
for run in $(seq "$runs"); do
    read -r l r <<<"$(colors)"
    start=$(now_ms)
    feh --no-fehbg --bg-fill "$work/pictures/a.jpg" "$work/pictures/b.jpg"
    feh_times+=("$(($(changed_from "$l" "$r") - start))")

    # What is on show now is feh's: the program's next change replaces it.
    sleep 3
    read -r l r <<<"$(colors)"
    start=$(now_ms)
    "$program" --next >/dev/null
    next_times+=("$(($(changed_from "$l" "$r") - start))")
    echo "run $run: feh ${feh_times[-1]} ms, zarvo-desktop --next ${next_times[-1]} ms"
done
summary "feh --bg-fill, two heads" "${feh_times[@]}"
summary "zarvo-desktop --next, prepared" "${next_times[@]}"
awk -v p="$(median "${next_times[@]}")" -v f="$(median "${feh_times[@]}")" \
    'BEGIN { printf "ratio of the medians (zarvo-desktop / feh): %.2f\n", p / f }'
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
