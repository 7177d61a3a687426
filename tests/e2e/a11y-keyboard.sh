#!/usr/bin/env bash
# The settings windows with the keyboard alone, on a private X display: Tab
# and shift+Tab reach every control of the main dialog (stopped, then running)
# and of the backgrounds list in the order of their layout, and each does its
# work from the keyboard (arrows step the interval and the position, move
# between the sort choices and through the lists; the space bar flips a check
# box; Enter presses the focused button), and so does the Options dialog. Which control has the focus is read over AT-SPI, as a screen reader
# reads it.
#   tests/e2e/a11y-keyboard.sh LINUX_BUILD_DIR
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

# A second, empty folder after the pictures', to move in the list.
settings="$XDG_CONFIG_HOME/zarvo-desktop/registry.reg"
mkdir -p "$work/more"
sed -i 's/^"Count"=dword:00000001$/"Count"=dword:00000002/' "$settings"
printf '"1"="%s"\n' "$work/more" >>"$settings"
# The key a start at login is written to, there on every Windows.
printf '\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\n' >>"$settings"
value_is() { grep -qx "\"$1\"=$2" "$settings"; }
gone_file() { [ ! -e "$1" ]; }

# Presses KEY and waits until the focus is on ROLE:NAME.
key_to() { # key ROLE:NAME
    xdotool key --clearmodifiers "$1"
    wait_for 10 focus_is "$2" || fail_with_logs "after $1 the focus is on $(/usr/bin/python3 "$atspi" focused), not $2"
    echo "ok: $1 to $2"
}
# Presses KEY and waits until COMMAND holds.
key_gives() { # key what command...
    local key=$1 what=$2
    shift 2
    xdotool key --clearmodifiers "$key"
    wait_for 10 "$@" || fail_with_logs "$key did not give $what"
    echo "ok: $key gives $what"
}

"$program" >"$work/program.log" 2>&1 &
pids+=($!)
program_pid=$!
# The program's windows on show: a menu that opens adds one.
shown_windows() { xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | wc -l; }
more_windows_than() { [ "$(shown_windows)" -gt "$1" ]; }
# From the focused Manage button: the menu, then its first item.
open_options() {
    local before
    before=$(shown_windows)
    xdotool key --clearmodifiers Return
    wait_for 10 more_windows_than "$before" || fail_with_logs "Return did not open the Manage menu"
    xdotool key --clearmodifiers Down
    key_to Return "check box:Also use PNG, WebP and AVIF pictures"
}
wait_for 20 focus_is "push button:Start" || fail_with_logs "the main dialog did not start with the focus on Start"

# Stopped: the picture buttons are disabled and left out.
key_to Tab "push button:Hide"
key_to Tab "push button:About"
key_to Tab "push button:Add"
key_to Tab "list:Background directories"
key_gives End "the last folder selected" has_state "$work/more" selected
key_gives Home "the first folder selected" has_state "$work/pictures" selected
key_to Tab "push button:Remove"
key_to Tab "push button:Clear List"
key_to Tab "combo box:Position"
key_gives Up "the position before Stretch" value_is Position dword:00000001
key_gives Down "Stretch again" value_is Position dword:00000002
key_to Tab "radio button:By Name"
key_to Down "radio button:Shuffle"
wait_for 10 has_state Shuffle checked || fail_with_logs "Down did not check Shuffle"
wait_for 10 lacks_state "By Name" checked || fail_with_logs "Shuffle did not uncheck By Name"
wait_for 10 value_is Sort dword:00000001 || fail_with_logs "Shuffle was not kept"
key_to Up "radio button:By Name"
wait_for 10 value_is Sort dword:00000000 || fail_with_logs "By Name was not kept"
key_to Tab "check box:Run On Login"
key_gives space "a start at login" test -f "$XDG_CONFIG_HOME/autostart/zarvo-desktop.desktop"
key_gives space "no start at login" gone_file "$XDG_CONFIG_HOME/autostart/zarvo-desktop.desktop"
key_to Tab "check box:Hide Loading"
key_gives space "the loading dialog shown" value_is Loading dword:00000000
key_gives space "the loading dialog hidden" value_is Loading dword:00000001
key_to Tab "check box:Include SubDires"
key_gives space "sub-folders included" value_is SubDir dword:00000001
key_gives space "sub-folders left out" value_is SubDir dword:00000000
key_to Tab "push button:Manage"

# The Options dialog from the Manage menu: its check boxes, then OK and
# Cancel; Cancel writes nothing, OK writes what is checked.
open_options
key_gives space "more formats checked" has_state "Also use PNG, WebP and AVIF pictures" checked
key_to Tab "check box:Watch the folders for new pictures"
key_to Tab "check box:Continue where it stopped"
key_to Tab "check box:New picture after sleep or unlock"
key_to Tab "check box:A different picture on each screen"
key_to Tab "push button:OK"
key_to Tab "push button:Cancel"
key_to Return "push button:Manage"
value_is Formats dword:00000001 && fail_with_logs "Cancel wrote the options"
open_options
key_gives space "more formats checked again" has_state "Also use PNG, WebP and AVIF pictures" checked
key_to Tab "check box:Watch the folders for new pictures"
key_to Tab "check box:Continue where it stopped"
key_to Tab "check box:New picture after sleep or unlock"
key_to Tab "check box:A different picture on each screen"
key_to Tab "push button:OK"
key_gives Return "more formats kept" value_is Formats dword:00000001
wait_for 10 focus_is "push button:Manage" || fail_with_logs "the focus did not come back to Manage"
wait_for 10 value_is Resume dword:00000000 || fail_with_logs "OK did not write the unchecked option"
edit_role=$(/usr/bin/python3 "$atspi" role Hours)
key_to Tab "$edit_role:Hours"
key_gives Up "an hour" text_is Hours 1
key_gives Down "no hour" value_is Hours dword:00000000
key_to Tab "$edit_role:Minutes"
key_gives Up "one minute more" value_is Minutes dword:0000000b
key_gives Down "the minutes as they were" value_is Minutes dword:0000000a
key_to Tab "push button:Move up"
key_to Tab "push button:Move down"
key_gives Return "the pictures' folder second" value_is 1 "\"$work/pictures\""
key_to shift+Tab "push button:Move up"
key_gives Return "the pictures' folder first again" value_is 0 "\"$work/pictures\""
key_to Tab "push button:Move down"
key_to Tab "push button:Start"
key_to shift+Tab "push button:Move down"
key_to Tab "push button:Start"

# Running: the folder's controls are hidden, the settings of a scan disabled.
key_gives Return "the first picture" is_red
wait_for 10 focus_is "push button:Stop" || fail_with_logs "the focus left the Start button once it read Stop"
key_to Tab "push button:Previous"
key_to Tab "push button:Next"
key_gives Return "the next picture" is_blue
key_to shift+Tab "push button:Previous"
key_gives Return "the previous picture" is_red
key_to Tab "push button:Next"
key_to Tab "push button:Pause"
key_to Return "push button:Resume"
key_to Return "push button:Pause"
key_to Tab "push button:Hide"
key_to Tab "push button:About"
key_to Tab "push button:BG List"

# The backgrounds list: rows with the arrows, its buttons with Tab.
xdotool key --clearmodifiers Return
wait_for 10 on_bus "Set Wallpaper" || fail_with_logs "BG List did not show the backgrounds list"
list_role=$(/usr/bin/python3 "$atspi" role Backgrounds)
wait_for 10 focus_is "$list_role:Backgrounds" || fail_with_logs "the backgrounds list does not have the focus: $(/usr/bin/python3 "$atspi" focused)"
echo "ok: the backgrounds list has the focus"
xdotool key --clearmodifiers Down
key_gives Return "the second row's picture" is_blue
key_to Tab "push button:Set Wallpaper"
key_to Tab "push button:Preview"
key_to Tab "$list_role:Backgrounds"
key_to shift+Tab "push button:Preview"
key_to shift+Tab "push button:Set Wallpaper"
key_to shift+Tab "$list_role:Backgrounds"
xdotool key --clearmodifiers Up
key_gives Return "the first row's picture" is_red
key_to Escape "push button:BG List"

key_to Tab "combo box:Position"
key_to Tab "push button:Manage"
key_to Tab "push button:Open current image"
key_to Tab "push button:Open current background directory"
key_to Tab "push button:Stop"
key_to shift+Tab "push button:Open current background directory"
