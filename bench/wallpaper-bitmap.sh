#!/bin/bash
# Times the making of the shell's bitmap on the Windows build under Wine: a
# photograph-sized JPEG (4000 x 3000 unless SIZE says otherwise) at each
# position for a 1920 x 1080 screen, best of three rounds each.
# Usage: bench/wallpaper-bitmap.sh [SIZE]   (SIZE as WIDTHxHEIGHT)
# ZARVO_WIN_BUILD_DIR selects the Windows build (default: build-win in the repo).
set -euo pipefail
size=${1:-4000x3000}
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${ZARVO_WIN_BUILD_DIR:-$repo/build-win}
ZARVO_WIN_BUILD_DIR="$build" "$repo/scripts/build-windows" --target zarvo_platform >/dev/null

name=wallpaper-bitmap
# shellcheck source=tests/lib/session.sh
source "$repo/tests/lib/session.sh"
begin_work
private_session
private_wine_prefix
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -municode -static -DUNICODE -D_UNICODE -DNOMINMAX \
    -I"$repo/src" -o "$work/bench.exe" "$repo/bench/win32/wallpaper_bitmap_bench.cpp" \
    "$build/src/platform/win32/libzarvo_platform.a" -lwindowscodecs -lole32 -luuid
convert -size "$size" plasma:fractal -quality 90 "$work/picture.jpg"

# No display: Wine's null driver.
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
wineserver -w
echo "a $size JPEG for a 1920 x 1080 screen:"
wine "$work/bench.exe" "$(winepath -w "$work/picture.jpg")" "$(winepath -w "$work/shell.bmp")"
