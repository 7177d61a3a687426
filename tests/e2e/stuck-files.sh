#!/usr/bin/env bash
# Files that never answer never hold the Linux program, on a private X display.
# A FIFO named like a picture (b.jpg) between two pictures: it is never listed,
# --next passes over it, --status answers, and SIGTERM ends the program with the
# user's wallpaper back. A folder on a FUSE file system whose picture's open
# never answers (a network share whose server hangs): SIGTERM still puts the
# user's wallpaper back and frees the command socket within the end's deadline,
# while the thread stuck in the kernel keeps the process; a new start then works.
#   tests/e2e/stuck-files.sh LINUX_BUILD_DIR
# Skips (exit 0) while the program is not the Qt desktop program; the FUSE part
# skips, saying why, where no FUSE file system can be mounted.
set -euo pipefail
build=$(cd "${1:?usage: $0 LINUX_BUILD_DIR}" && pwd)
program="$build/src/app/main/zarvo-desktop"
stuck_fuse="$build/tests/stuck_fuse"

# Long enough that the countdown never changes the picture during the test.
minutes=10
# shellcheck source=tests/e2e/xvfb-setup.sh
source "$(dirname "$0")/xvfb-setup.sh"
require_tools feh

fail() { fail_with_logs "$@"; }
# An answer within 2 seconds, with this exit code; the output is left in $work/out.
answers() { # expected-code arguments...
    local expected=$1 code=0
    shift
    timeout 2 "$program" "$@" >"$work/out" 2>&1 || code=$?
    [ "$code" -eq "$expected" ]
}
field() { grep "^$1: " "$work/out" | cut -d' ' -f2-; }
no_socket() { [ -z "$(find "$XDG_RUNTIME_DIR" -name 'zarvo-desktop-*.sock' -print)" ]; }
# Starts the program with /s in the background: pid.
start() { # log
    "$program" /s >"$1" 2>&1 &
    pid=$!
    pids+=("$pid")
}

# The user's wallpaper before every start, set by another program.
mkdir -p "$work/before"
make_picture '#00ff00' "$work/before/green.bmp"
is_green() { pixel | grep -qiE "#00FF00( |$)|#0000FFFF0000"; }
feh --no-fehbg --bg-center "$work/before/green.bmp"
wait_for 10 is_green || fail "feh did not put up the user's picture: $(pixel)"

# --- A FIFO among the pictures: a-red.bmp, b-blue.bmp, b.jpg in the order of names.
mkfifo "$work/pictures/b.jpg"
start "$work/fifo.log"
wait_for 20 is_red || fail "FIFO: the program did not put up the first picture: $(pixel)"
answers 0 --next || fail "FIFO: --next did not answer in time: $(cat "$work/out")"
wait_for 20 is_blue || fail "FIFO: --next did not put up the blue picture: $(pixel)"
# The FIFO's turn: passed over, back to the first picture.
answers 0 --next || fail "FIFO: --next at the FIFO's turn did not answer in time: $(cat "$work/out")"
wait_for 20 is_red || fail "FIFO: --next did not pass over the FIFO to the red picture: $(pixel)"
answers 0 --status || fail "FIFO: --status did not answer within 2 seconds: $(cat "$work/out")"
[ "$(field count)" = 2 ] || fail "FIFO: the FIFO was listed: $(cat "$work/out")"
[ "$(field image)" = "$work/pictures/a-red.bmp" ] || fail "FIFO: image: $(field image)"
kill -TERM "$pid"
wait_for 5 gone "$pid" || fail "FIFO: SIGTERM did not end the program within 5 seconds"
code=0
wait "$pid" || code=$?
[ "$code" -eq 2 ] || fail "FIFO: exit code $code, not 2"
is_green || fail "FIFO: the user's wallpaper is not back: $(pixel)"
echo "$name: FIFO: passed over, answered, ended with the user's wallpaper back"

# --- A folder whose picture never opens.
skip_fuse() {
    echo "$name: FUSE: skipped: $*"
    echo "$name: passed"
    exit 0
}
[ -x "$stuck_fuse" ] || skip_fuse "$stuck_fuse is not built (libfuse3-dev was missing when the build was configured)"
[ -c /dev/fuse ] || skip_fuse "this machine has no /dev/fuse"
if [ "$(id -u)" -ne 0 ] && ! command -v fusermount3 >/dev/null; then
    skip_fuse "an ordinary user mounts through fusermount3, which is not installed"
fi
mnt="$work/stuck"
mkdir -p "$mnt"
"$stuck_fuse" "$mnt" >"$work/fuse.log" 2>&1 &
fuse_pid=$!
pids+=("$fuse_pid")
# Unmounted before the work folder goes: that also frees any thread still waiting on it.
at_exit "fusermount3 -u -z '$mnt' 2>/dev/null || umount -l '$mnt' 2>/dev/null; kill -KILL $fuse_pid 2>/dev/null"
mounted() { grep -qF " $mnt fuse" /proc/mounts; }
if ! wait_for 10 mounted; then
    skip_fuse "the FUSE file system could not be mounted here ($(id -un)): $(cat "$work/fuse.log")"
fi
[ -f "$mnt/a.jpg" ] || fail "FUSE: the file system does not list its picture"

write_settings "$mnt" "$minutes" 0
start "$work/stuck.log"
stuck_pid=$pid
opened() { grep -q '^open /a.jpg' "$work/fuse.log"; }
wait_for 20 opened || fail "FUSE: the program never opened the picture"
answers 0 --status || fail "FUSE: --status did not answer while a thread is stuck: $(cat "$work/out")"
kill -TERM "$stuck_pid"
ended() { is_green && no_socket && answers 3 --status; }
wait_for 5 ended ||
    fail "FUSE: 5 seconds after SIGTERM: wallpaper $(pixel), socket $(no_socket && echo gone || echo kept), --status: $(cat "$work/out")"
echo "$name: FUSE: the user's wallpaper back and the socket free while a thread is stuck"

# A new start works beside the process the kernel still keeps.
write_settings "$work/pictures" "$minutes" 0
start "$work/again.log"
wait_for 20 is_red || fail "FUSE: a new start did not put up a picture: $(pixel)"
answers 0 --status || fail "FUSE: the new start does not answer: $(cat "$work/out")"
[ "$(field state)" = running ] || fail "FUSE: the new start is not running: $(cat "$work/out")"
kill -TERM "$pid"
wait_for 5 gone "$pid" || fail "FUSE: SIGTERM did not end the new start within 5 seconds"
wait_for 5 is_green || fail "FUSE: the new start did not put the user's wallpaper back: $(pixel)"

# Once the file system goes, the stuck thread is let go and the process ends as the end decided.
fusermount3 -u -z "$mnt" 2>/dev/null || umount -l "$mnt"
kill -KILL "$fuse_pid"
wait "$fuse_pid" 2>/dev/null || true
wait_for 10 gone "$stuck_pid" || fail "FUSE: the stuck program did not end once the file system went"
code=0
wait "$stuck_pid" || code=$?
[ "$code" -eq 2 ] || fail "FUSE: exit code $code, not 2"
echo "$name: passed"
