#!/usr/bin/env bash
# The Watch setting on a tree of 1,000,000 files in 10,101 folders (made by
# bench/make-tree.sh), with the program running as a user runs it (/s, on a
# private X display, sub-folders included, a Release build by default):
#  - memory of watching every folder: the program's resident memory with Watch
#    on against Watch off, the kernel's watches (/proc/PID/fdinfo) and the
#    growth of the kernel's unreclaimable slab memory meanwhile;
#  - a burst: 10,000 pictures copied into one watched folder; the time from
#    the copy's end until all are in the rotation (--status count), the
#    program's processor time from the copy's start, and its memory and
#    processor time over the seconds after (no growth, nothing running).
#   bench/watch.sh [TREE]          (default /tmp/zarvo-tree)
# BUILD_DIR selects the build that holds the program (default: build-release).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
tree=${1:-/tmp/zarvo-tree}
build=${BUILD_DIR:-$repo/build-release}
program="$build/src/app/main/zarvo-desktop"
if [ ! -x "$program" ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" -j2 --target zarvo-desktop >/dev/null
fi
"$here/make-tree.sh" "$tree" >/dev/null
name=watch
# shellcheck source=tests/lib/session.sh
source "$repo/tests/lib/session.sh"
require_tools Xvfb xdotool python3
begin_work
# Pictures left by a run that was cut short.
rm -f "$tree/album000/roll000/"burst*.jpg
private_session
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-xcb}
private_display 320x240x24
window_manager

status() { "$program" --status --json 2>/dev/null; }
field() { python3 -c 'import json, sys; print(json.load(sys.stdin).get(sys.argv[1], ""))' "$1" 2>/dev/null; }
count() { status | field count; }
running() { [ "$(status | field state)" = running ]; }
rss_kib() { awk '/^VmRSS/ { print $2 }' /proc/"$1"/status; }
ticks_ms() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.0f\n", ($14 + $15) * 1000 / hz }' /proc/"$1"/stat; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
inotify_watches() { cat /proc/"$1"/fdinfo/* 2>/dev/null | grep -c '^inotify wd:' || true; }
# The kernel's unreclaimable slab memory in KiB, machine-wide: where the marks
# of the watches live (their own cache is merged with others of their size).
slab_kib() { awk '$1 == "SUnreclaim:" { print $2 }' /proc/meminfo; }

# The tree's files are empty: a real picture, in a folder listed first, is the
# one the change puts up.
mkdir -p "$work/first"
make_picture '#ff0000' "$work/first/red.bmp"
start_program() { # watch
    write_settings "$work/first" 0 1 1 2 "\"Watch\"=dword:0000000$1"
    sed -i -e 's/^"Count"=dword:00000001/"Count"=dword:00000002/' -e "\$a\\\"1\"=\"$tree\"" \
        "$XDG_CONFIG_HOME/zarvo-desktop/registry.reg"
    "$program" /s >"$work/program-$1.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    wait_for 300 running || { echo "watch: the change did not start: $(status)" >&2; cat "$work/program-$1.log" >&2; exit 1; }
}
stop_program() {
    kill -TERM "$pid"
    wait "$pid" || true
}

start_program 0
sleep 2
rss_off=$(rss_kib "$pid")
stop_program

slab_before=$(slab_kib)
start_program 1
watched() { [ "$(status | field watched)" -gt 0 ] 2>/dev/null; }
wait_for 300 watched || { echo "watch: no folder was watched" >&2; exit 1; }
sleep 2
rss_on=$(rss_kib "$pid")
slab_after=$(slab_kib)
watched_folders=$(status | field watched)
echo "folders watched: $watched_folders, left unwatched: $(status | field unwatched); kernel watches: $(inotify_watches "$pid")"
echo "resident memory: Watch off $((rss_off / 1024)) MiB, on $((rss_on / 1024)) MiB: $(((rss_on - rss_off) / 1024)) MiB for watching"
echo "kernel: unreclaimable slab $((slab_after - slab_before)) KiB more (machine-wide), $(((slab_after - slab_before) * 1024 / watched_folders)) bytes a watch"

# The pictures to copy, made beforehand outside the tree.
mkdir -p "$work/source"
python3 - "$work/source" <<'PY'
import os, sys
for n in range(10000):
    with open(os.path.join(sys.argv[1], "burst%05d.jpg" % n), "wb") as f:
        f.write(b"\xff\xd8\xff\xe0" + bytes(1020))
PY
before=$(count)
target=$((before + 10000))
cpu0=$(ticks_ms "$pid")
copy_start=$(now_ms)
# Into a watched folder, file by file as a file manager copies.
cp "$work/source"/*.jpg "$tree/album000/roll000/"
copy_end=$(now_ms)
joined() { [ "$(count)" -ge "$target" ]; }
wait_for 60 joined || { echo "watch: $(count) of $target in the rotation after a minute" >&2; exit 1; }
all_in=$(now_ms)
cpu1=$(ticks_ms "$pid")
rss1=$(rss_kib "$pid")
echo "10,000 copied in $((copy_end - copy_start)) ms; all in the rotation $((all_in - copy_end)) ms after the copy's end; processor time $((cpu1 - cpu0)) ms"
sleep 10
cpu2=$(ticks_ms "$pid")
rss2=$(rss_kib "$pid")
echo "over the next 10 s: processor time $((cpu2 - cpu1)) ms; resident memory $((rss1 / 1024)) -> $((rss2 / 1024)) MiB"
rm -f "$tree/album000/roll000/"burst*.jpg
gone() { [ "$(count)" -le "$before" ]; }
wait_for 60 gone || { echo "watch: the removed pictures stayed in the rotation" >&2; exit 1; }
echo "removed again: count back to $(count)"
stop_program
