# Sourced after xvfb-setup.sh by the end-to-end scripts that look at the main
# dialog's window as the window manager keeps it: its state, pressing Hide,
# and a second start that brings it forward.
# Expects: program, work, name, wait_for.
require_tools openbox xprop xwininfo
# The main dialog's X window: the one of that title that the window manager
# manages (it carries WM_STATE).
main_window() {
    local id
    for id in $(xdotool search --name '^Zarvo Desktop$' 2>/dev/null); do
        if xprop -id "$id" WM_STATE 2>/dev/null | grep -q 'window state'; then
            echo "$id"
            return 0
        fi
    done
    return 1
}
# Normal, Iconic or Withdrawn, as the window manager keeps it.
window_state() {
    local id
    id=$(main_window) || { echo Withdrawn; return; }
    xprop -id "$id" WM_STATE | sed -n 's/.*window state: //p'
}
state_is() { [ "$(window_state)" = "$1" ]; }
window_shown() { state_is Normal; }
# Presses Hide (at the bottom left of the dialog, 311 by 274 dialog units,
# its centre at 37, 260) with the pointer.
click_hide() {
    local id w h
    id=$(main_window)
    read -r w h < <(xwininfo -id "$id" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
    xdotool mousemove --window "$id" $((37 * w / 311)) $((260 * h / 274)) click 1
}
# Presses Hide until the window leaves the Normal state (a press can come
# before a just restored window takes clicks); true when it went to the state.
not_normal() { ! state_is Normal; }
hide_gives() {
    for _ in 1 2 3 4 5; do
        click_hide
        wait_for 3 not_normal && break
    done
    wait_for 5 state_is "$1"
}
bring_forward() { # a second start hands over to the first and leaves at once
    local code
    set +e
    timeout 20 "$program" >"$work/second.log" 2>&1
    code=$?
    set -e
    if [ "$code" -ne 0 ]; then
        echo "$name: the second start ended with $code" >&2
        cat "$work/second.log" >&2
        exit 1
    fi
    if ! wait_for 20 window_shown; then
        echo "$name: the first instance's window did not come forward: $(window_state)" >&2
        exit 1
    fi
}
