#!/usr/bin/env bash
# A cold start to the first picture on the root window: zarvo-desktop /s
# against feh --bg-fill on the same display, alternating, RUNS times each,
# each until a pixel of the root window shows the picture (XGetImage, see
# bench/root_pixels.cpp). With TREE (bench/make-tree.sh), the folder of one
# picture is listed first and TREE after it, shuffled, sub-folders included,
# and feh is given the same (-z -r); without it, the folder holds the one
# picture. Prints the medians, their ratio (the program's / feh's) and the
# load average.
#   bench/cold-start.sh [RUNS [TREE]]
# BUILD_DIR selects a build to use as it is configured (default: a Release
# build made in build/bench-release in the repo).
set -euo pipefail
runs=${1:-5}
tree=${2:-}
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build/bench-release}
name=cold-start
# shellcheck source=tests/lib/session.sh
source "$repo/tests/lib/session.sh"
require_tools Xvfb convert feh
if [ -z "${BUILD_DIR:-}" ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVO_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j2 --target zarvo-desktop root_pixels >/dev/null
program="$build/src/app/main/zarvo-desktop"
watch="$build/bench/root_pixels"

begin_work
private_session
export QT_QPA_PLATFORM=xcb
private_display 1920x1080x24
window_manager

mkdir -p "$work/pictures"
convert -size 1920x1080 xc:'#3366cc' "$work/pictures/a.jpg"
black=000000
if [ -n "$tree" ]; then
    # Shuffled over the picture's folder and the tree: any picture may come
    # first, and most of the tree's files are not pictures that decode, so
    # both are given the one folder alone to find a picture that shows.
    write_settings "$work/pictures" 10 0 1 4
    sed -i 's/^"Sort"=.*/"Sort"=dword:00000001/; s/^"Count"=.*/"Count"=dword:00000002/' \
        "$XDG_CONFIG_HOME/zarvo-desktop/registry.reg"
    printf '"1"="%s"\n' "$tree" >>"$XDG_CONFIG_HOME/zarvo-desktop/registry.reg"
    feh_args=(-z -r "$work/pictures" "$tree")
else
    write_settings "$work/pictures" 10 0 0 4
    feh_args=("$work/pictures")
fi
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Back to a black root with no picture between runs.
clear_root() { xsetroot -solid black; "$watch" 10000 "960,540=$black" >/dev/null; }
gone() { ! kill -0 "$1" 2>/dev/null; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
feh_times=()
program_times=()
for run in $(seq "$runs"); do
    clear_root
    start=$(now_ms)
    feh --no-fehbg --bg-fill "${feh_args[@]}" 2>/dev/null &
    feh=$!
    seen=$("$watch" 120000 "960,540!=$black" | cut -d' ' -f1)
    feh_times+=("$((seen - start))")
    wait "$feh"

    clear_root
    rm -rf "$HOME/.local/state/zarvo-desktop"
    start=$(now_ms)
    "$program" /s >>"$work/program.log" 2>&1 &
    pid=$!
    seen=$("$watch" 120000 "960,540!=$black" | cut -d' ' -f1)
    program_times+=("$((seen - start))")
    kill -TERM "$pid"
    wait_for 30 gone "$pid"
    echo "run $run: feh ${feh_times[-1]} ms, zarvo-desktop ${program_times[-1]} ms"
done
summary "feh --bg-fill" "${feh_times[@]}"
summary "zarvo-desktop /s" "${program_times[@]}"
awk -v p="$(median "${program_times[@]}")" -v f="$(median "${feh_times[@]}")" \
    'BEGIN { printf "ratio of the medians (zarvo-desktop / feh): %.2f\n", p / f }'
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
