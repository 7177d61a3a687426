#!/usr/bin/env bash
# The settings windows as a screen reader sees them over AT-SPI: every control
# the keyboard can reach in the main dialog (stopped and running) and in the
# backgrounds list has a name without blanks at its ends and the role it acts
# as (radio buttons for the sort, a list for the folders, ...); the pause
# button is named after what it does now.
#   tests/e2e/a11y-tree.sh LINUX_BUILD_DIR
# Skips (exit 0) while the program is not the Qt desktop program.
set -euo pipefail
build=$(cd "${1:?usage: $0 LINUX_BUILD_DIR}" && pwd)
program="$build/src/app/main/zarvo-desktop"

# Long enough that the countdown never changes the picture during the test.
minutes=10
# shellcheck source=tests/e2e/xvfb-setup.sh
source "$(dirname "$0")/xvfb-setup.sh"
# shellcheck source=tests/e2e/atspi-setup.sh
source "$(dirname "$0")/atspi-setup.sh"
# The dialog stands in the middle of the screen: the picture is read in a corner.
pixel() { import -window root -crop 1x1+4+4 txt:- 2>/dev/null | tail -n 1; }

tree_holds() { # window title...
    /usr/bin/python3 "$atspi" check "$@" >"$work/tree.txt" 2>&1
}
check_tree() { # what, window title...
    local what=$1
    shift
    if ! tree_holds "$@"; then
        fail_with_logs "$what: $(cat "$work/tree.txt")"
    fi
    echo "ok: $what"
    sed 's/^/    /' "$work/tree.txt"
}

"$program" >"$work/program.log" 2>&1 &
pids+=($!)
wait_for 20 on_bus Start || fail_with_logs "the main dialog did not come on the accessibility bus"
check_tree "the main dialog while stopped" "Zarvo Desktop"

# Running: the picture buttons are enabled, the folder's are hidden.
/usr/bin/python3 "$atspi" press Start
wait_for 20 is_red || fail_with_logs "Start did not put up the first picture: $(pixel)"
wait_for 10 on_bus Stop || fail_with_logs "the Start button did not become Stop"
check_tree "the main dialog while running" "Zarvo Desktop"

/usr/bin/python3 "$atspi" press Pause
wait_for 10 on_bus Resume || fail_with_logs "the pause button is not called Resume once paused"
/usr/bin/python3 "$atspi" press Resume
wait_for 10 on_bus Pause || fail_with_logs "the pause button is not called Pause again"
echo "ok: the pause button is named after what it does"

/usr/bin/python3 "$atspi" press "BG List"
wait_for 10 on_bus "Set Wallpaper" || fail_with_logs "BG List did not show the backgrounds list"
check_tree "the backgrounds list" "Backgrounds List"
