#!/bin/bash
# Times the image scan (real ImageScan into a BackgroundList) against find on
# the same tree with a warm cache, best of several runs each; the last line is
# the ratio ours/find. Usage: bench/scan-vs-find.sh TREE [RUNS]
# BUILD_DIR selects the Release build to use (default: build-release in the repo).
set -euo pipefail
tree=${1:?usage: scan-vs-find.sh TREE [RUNS]}
runs=${2:-5}
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build-release}
scan="$build/bench/scan_bench"
if [[ ! -x "$scan" ]]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVO_BUILD_QT=OFF >/dev/null
    cmake --build "$build" -j2 --target scan_bench >/dev/null
fi

run_find() { find "$tree" -type f \( -iname '*.jpg' -o -iname '*.jpeg' -o -iname '*.bmp' \) >/dev/null; }
run_scan() { "$scan" "$tree" >/dev/null; }

seconds() {
    local start end
    start=$(date +%s%N)
    "$@"
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}

# Warm the cache and check both find the same number of images.
found=$(find "$tree" -type f \( -iname '*.jpg' -o -iname '*.jpeg' -o -iname '*.bmp' \) | wc -l)
ours=$("$scan" "$tree")
echo "images: find $found, scan $ours"
if [[ "$found" != "$ours" ]]; then
    echo "the counts differ" >&2
    exit 1
fi

best_find=
best_scan=
for ((i = 0; i < runs; i++)); do
    t=$(seconds run_find)
    [[ -z "$best_find" || $t -lt $best_find ]] && best_find=$t
    t=$(seconds run_scan)
    [[ -z "$best_scan" || $t -lt $best_scan ]] && best_scan=$t
done
echo "find best of $runs: $((best_find / 1000)) ms"
echo "scan best of $runs: $((best_scan / 1000)) ms"
awk -v a="$best_scan" -v b="$best_find" 'BEGIN { printf "%.3f\n", a / b }'
