#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (ZARVO_FUZZ_SECONDS, a minute by default). Longer runs are made by hand:
#   ZARVO_FUZZ_SECONDS=3600 tests/fuzz/run.sh
# The argument (the Linux build folder) is accepted for symmetry with the other
# test scripts; the fuzz build has a folder of its own beside it.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build="$repo/build/fuzz"
seconds=${ZARVO_FUZZ_SECONDS:-60}

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZARVO_FUZZ=ON \
    -DZARVO_BUILD_QT=OFF -DZARVO_BUILD_BENCH=OFF >/dev/null
targets=$(sed -n 's/^build \([a-z_]*_fuzz\): phony.*/\1/p' "$build/build.ninja" | grep -v '^cmake_' | sort -u)
[ -z "${ZARVO_FUZZ_TARGETS:-}" ] || targets=$ZARVO_FUZZ_TARGETS
[ -n "$targets" ] || { echo "no fuzz targets" >&2; exit 1; }
cmake --build "$build" -j"$(nproc)" --target $targets

status=0
for target in $targets; do
    corpus=$(mktemp -d)
    # A few small valid inputs give a target a start where random bytes would
    # take long to reach (a picture's header, say).
    if [ -d "$repo/tests/fuzz/seeds/$target" ]; then
        cp "$repo/tests/fuzz/seeds/$target"/* "$corpus"/
    fi
    echo "fuzzing $target for ${seconds}s"
    if ! "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "$corpus" 2>"$corpus.log"; then
        tail -40 "$corpus.log"
        status=1
    else
        grep -E 'stat::number_of_executed_units' "$corpus.log" || true
    fi
    rm -rf "$corpus" "$corpus.log"
done
exit $status
