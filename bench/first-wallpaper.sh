#!/bin/bash
# Times a scan job from its Start to the first wallpaper on a large tree, with
# the loading dialog shown and hidden (best of RUNS each, alternating); the
# last line is the ratio shown/hidden. Usage: bench/first-wallpaper.sh TREE [RUNS]
# Make the tree with bench/make-tree.sh. BUILD_DIR selects the Release build
# to use (default: build-release in the repo).
set -euo pipefail
tree=${1:?usage: first-wallpaper.sh TREE [RUNS]}
runs=${2:-3}
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build-release}
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVO_BUILD_QT=OFF >/dev/null
cmake --build "$build" -j2 --target first_wallpaper_bench >/dev/null
"$build/bench/first_wallpaper_bench" "$tree" "$runs"
