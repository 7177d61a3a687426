#!/usr/bin/env bash
# A change of picture at 3840 x 2160 where the program draws the background
# itself: on a headless sway with one 3840 x 2160 output and no background of
# its own, its IPC socket and its name kept from the program (a compositor
# with a layer shell it knows no settings of), the running program (started
# with /s) is told `zarvo-desktop --next`, and is timed until a small region
# of the output shows the new picture; side by side, swaybg started afresh on
# the same picture (-m fill) is timed from its start until the same region
# shows it, then ended. Two 6000 x 4000 JPEGs made with ImageMagick, one blue
# and one red, by turns, so that every change is seen; fill position on both.
# swaybg runs on a second sway of its own, alike in every way, since the
# program's surface is drawn above the background layer. Alternating, RUNS
# times each (default 5); prints each time, the best and median of each, the
# ratio of the medians (the program's / swaybg's), the load average and how
# long one poll of the output takes (each time is good to about that much).
#   bench/layer-change.sh [RUNS]
# BUILD_DIR selects a build to use as it is configured (default: a Release
# build made in build/bench-release in the repo); a folder that is not a CMake
# build is used as it is. sway refuses root: there it runs as nobody.
set -euo pipefail
runs=${1:-5}
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build=${BUILD_DIR:-$repo/build/bench-release}
name=layer-change
# shellcheck source=tests/lib/session.sh
source "$repo/tests/lib/session.sh"
require_tools sway swaymsg swaybg grim convert od
if [ -z "${BUILD_DIR:-}" ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVO_BUILD_TESTS=OFF >/dev/null
fi
if [ -f "$build/CMakeCache.txt" ]; then
    cmake --build "$build" -j2 --target zarvo-desktop >/dev/null
fi
program="$build/src/app/main/zarvo-desktop"

if [ "$(id -u)" -eq 0 ]; then
    begin_work
    mkdir -p "$work/copy/bench"
    cp "$here/$(basename "$0")" "$work/copy/bench/"
    copy_for_nobody "$work/copy" "$program"
    "${as_nobody[@]}" env BUILD_DIR="$work/copy/build" "$work/copy/bench/$(basename "$0")" "$runs"
    exit
fi

begin_work
private_session
unset QT_QPA_PLATFORM
fail() {
    echo "$name: $*" >&2
    for log in program sway-program sway-swaybg; do
        [ -s "$work/$log.log" ] && { echo "--- $log.log" >&2; tail -n 30 "$work/$log.log" >&2; }
    done
    exit 1
}
echo "load average before: $(cut -d ' ' -f 1-3 /proc/loadavg)"

# Photograph-like pictures: smooth shading with grain, as heavy to decode as a
# camera's; one blue throughout, one red throughout, told apart at a glance.
mkdir -p "$work/pictures"
convert -size 6000x4000 gradient:'#102060'-'#3070e0' -attenuate 0.4 +noise Gaussian -quality 90 \
    "$work/pictures/a.jpg"
convert -size 6000x4000 gradient:'#e07030'-'#601810' -attenuate 0.4 +noise Gaussian -quality 90 \
    "$work/pictures/b.jpg"
# By name (a, b, a ...), filled, an interval of an hour: only the changes
# asked for fall in the run.
write_settings "$work/pictures" 0 1 0 4

# Two sways alike, each in a runtime folder of its own: the program's (the
# session's) and swaybg's.
printf '%s\n' 'xwayland disable' 'output HEADLESS-1 resolution 3840x2160 position 0 0' >"$work/sway.conf"
mkdir -m 700 "$work/run-swaybg"
start_sway "$XDG_RUNTIME_DIR" sway-program
start_sway "$work/run-swaybg" sway-swaybg
wait_for 30 sway_sockets >/dev/null || fail "the program's sway did not start"
wait_for 30 sway_sockets "$work/run-swaybg" >/dev/null || fail "swaybg's sway did not start"
read -r _ WAYLAND_DISPLAY < <(sway_sockets)
export WAYLAND_DISPLAY
read -r _ swaybg_display < <(sway_sockets "$work/run-swaybg")
on_swaybgs() { XDG_RUNTIME_DIR="$work/run-swaybg" WAYLAND_DISPLAY=$swaybg_display "$@"; }
# At the end the program goes first, without leaving a keeper, then the sways.
end_session() {
    if [ -n "${first:-}" ]; then
        timeout 30 "$program" --stop --restore >/dev/null 2>&1 || true
        kill -TERM "$first" 2>/dev/null || true
        wait "$first" || true
    fi
    local ipc
    for ipc in "$XDG_RUNTIME_DIR"/sway-ipc.*.sock "$work"/run-swaybg/sway-ipc.*.sock; do
        SWAYSOCK=$ipc swaymsg exit >/dev/null 2>&1 || true
    done
}
at_exit end_session

# Which picture a pixel near the top of the output shows: a (blue), b (red)
# or - (neither). A region this small is copied in a few milliseconds.
shows() {
    grim -t ppm -g "1920,200 1x1" - 2>/dev/null | tail -c 3 | od -An -tu1 |
        awk '{ if ($3 > $1 + 40) print "a"; else if ($1 > $3 + 40) print "b"; else print "-" }'
}
now_ms() { local us=${EPOCHREALTIME//[.,]/}; echo $((us / 1000)); }
# Milliseconds from start until the output shows the picture, polled.
until_shows() { # picture start-ms [command prefix...]
    local want=$1 start=$2
    shift 2
    while [ "$("$@" shows)" != "$want" ]; do
        [ $(($(now_ms) - start)) -lt 60000 ] || return 1
    done
    echo $(($(now_ms) - start))
}
program_shows() { [ "$(shows)" = "$1" ]; }
swaybg_shows() { [ "$(on_swaybgs shows)" = "$1" ]; }

"$program" /s >"$work/program.log" 2>&1 &
first=$!
pids+=("$first")
running() { "$program" --status 2>/dev/null | grep -q '^state: running'; }
wait_for 60 running || fail "the program does not run: $("$program" --status 2>&1 || true)"
wait_for 60 program_shows a || fail "the first picture did not come: $(shows)"
wait_for 30 swaybg_shows - || fail "swaybg's output is not empty: $(on_swaybgs shows)"

# A poll is a frame of the compositor's copied: each time is good to one poll.
start=$(now_ms)
for _ in $(seq 10); do shows >/dev/null; done
echo "one poll of the output: $((($(now_ms) - start) / 10)) ms"

swaybg_times=()
program_times=()
current=a
for run in $(seq "$runs"); do
    picture=$([ "$current" = a ] && echo b || echo a)

    start=$(now_ms)
    XDG_RUNTIME_DIR="$work/run-swaybg" WAYLAND_DISPLAY=$swaybg_display \
        swaybg -o '*' -i "$work/pictures/$picture.jpg" -m fill >/dev/null 2>&1 &
    swaybg=$!
    time=$(until_shows "$picture" "$start" on_swaybgs) || fail "swaybg did not show $picture.jpg in a minute"
    swaybg_times+=("$time")
    kill "$swaybg"
    wait "$swaybg" || true
    wait_for 30 swaybg_shows - || fail "swaybg's picture stayed after it ended"

    sleep 0.5
    start=$(now_ms)
    "$program" --next
    time=$(until_shows "$picture" "$start") || fail "--next did not show $picture.jpg in a minute"
    program_times+=("$time")
    current=$picture
    echo "run $run ($picture.jpg): swaybg ${swaybg_times[-1]} ms, zarvo-desktop ${program_times[-1]} ms"
done

summary "swaybg -m fill (fresh start)" "${swaybg_times[@]}"
summary "zarvo-desktop --next" "${program_times[@]}"
awk -v p="$(median "${program_times[@]}")" -v s="$(median "${swaybg_times[@]}")" \
    'BEGIN { printf "ratio of the medians (zarvo-desktop / swaybg): %.2f\n", p / s }'
echo "load average after: $(cut -d ' ' -f 1-3 /proc/loadavg)"
