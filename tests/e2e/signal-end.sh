#!/usr/bin/env bash
# SIGTERM, SIGHUP and SIGINT end the running Linux program as the end of the
# session does: the change stops, the user's wallpaper comes back without a
# question, the program exits with the code of a close without a question, the
# settings file is left as it was and no copy of the old wallpaper stays behind.
# The GNOME back end against real dconf on a private D-Bus session; Qt offscreen,
# where a message box could never be answered, so one would fail the round.
#   tests/e2e/signal-end.sh LINUX_BUILD_DIR
# Skips (exit 0) while the program is not the Qt desktop program.
set -euo pipefail

if [ "${1:-}" = "--on-bus" ]; then
    on_bus=1
    shift
fi
build=$(cd "${1:?usage: $0 LINUX_BUILD_DIR}" && pwd)
program="$build/src/app/main/zarvo-desktop"
name='signal-end'
# shellcheck source=tests/lib/session.sh
source "$(dirname "$0")/../lib/session.sh"

if [ -z "${on_bus:-}" ]; then
    require_qt_program "$program"
    require_tools dbus-run-session gsettings convert /usr/libexec/dconf-service
    begin_work
    # Nothing of the user's own session is touched: a home, a runtime folder and a bus of the test's own.
    private_session
    export ZARVO_E2E_WORK="$work"
    # root never gets a copy of the old wallpaper, so there the rounds run as
    # nobody, from a copy that nobody can reach wherever the checkout is.
    if [ "$(id -u)" -eq 0 ]; then
        copy_for_nobody "$work/copy" "$program"
        "${as_nobody[@]}" dbus-run-session -- "$work/copy/tests/e2e/signal-end.sh" --on-bus "$work/copy/build"
    else
        dbus-run-session -- "$0" --on-bus "$build"
    fi
    exit
fi

work=$ZARVO_E2E_WORK
export XDG_CURRENT_DESKTOP=GNOME
export QT_QPA_PLATFORM=offscreen
schema=org.gnome.desktop.background

mkdir -p "$work/pictures" "$work/mine"
make_picture '#ff0000' "$work/pictures/a-red.bmp"
make_picture '#0000ff' "$work/pictures/b-blue.bmp"
make_picture '#00ff00' "$work/mine/my wallpaper.bmp"
write_settings "$work/pictures" 0 0

# The user's wallpaper, set the way the desktop's own settings panel sets it.
gsettings set $schema picture-uri "'file://$work/mine/my%20wallpaper.bmp'"
gsettings set $schema picture-options "'zoom'"
mine_uri=$(gsettings get $schema picture-uri)
mine_options=$(gsettings get $schema picture-options)
if [ "$mine_uri" != "'file://$work/mine/my%20wallpaper.bmp'" ]; then
    echo "$name: dconf did not keep the picture ($mine_uri): is dconf-gsettings-backend installed?" >&2
    exit 1
fi

changer_picture_up() { gsettings get $schema picture-uri | grep "file://$work/pictures/" >/dev/null; }
gone() { ! kill -0 "$1" 2>/dev/null; }

failures=0
fail() {
    echo "$name: $*" >&2
    failures=$((failures + 1))
}

# One round per signal; SIGINT comes twice, the second while the first is being handled.
for signal in TERM HUP INT; do
    log="$work/$signal.log"
    # A shell starts background jobs with SIGINT ignored; the session's programs get it as it comes.
    env --default-signal=INT,HUP,TERM "$program" /s >"$log" 2>&1 &
    pid=$!
    if ! wait_for 20 changer_picture_up; then
        fail "SIG$signal: the change did not put up a picture: $(gsettings get $schema picture-uri)"
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" || true
        cat "$log" >&2
        continue
    fi
    cp "$XDG_CONFIG_HOME/zarvo-desktop/registry.reg" "$work/settings-before"

    kill -s "$signal" "$pid"
    [ "$signal" = INT ] && kill -s "$signal" "$pid" 2>/dev/null
    if ! wait_for 10 gone "$pid"; then
        # Still there: a question or a message box that nobody can answer.
        fail "SIG$signal: the program did not end within 10 seconds"
        kill -KILL "$pid" 2>/dev/null || true
    fi
    set +e
    wait "$pid"
    code=$?
    set -e
    [ "$code" -eq 2 ] || fail "SIG$signal: exit code $code, not 2"
    now_uri=$(gsettings get $schema picture-uri)
    [ "$now_uri" = "$mine_uri" ] || fail "SIG$signal: the wallpaper is $now_uri, not the user's $mine_uri"
    now_options=$(gsettings get $schema picture-options)
    [ "$now_options" = "$mine_options" ] || fail "SIG$signal: the position is $now_options, not $mine_options"
    cmp -s "$work/settings-before" "$XDG_CONFIG_HOME/zarvo-desktop/registry.reg" ||
        fail "SIG$signal: the settings file changed at the end"
    grep -qF "\"0\"=\"$work/pictures\"" "$XDG_CONFIG_HOME/zarvo-desktop/registry.reg" ||
        fail "SIG$signal: the folder list is gone from the settings"
    strays=$(find "$HOME" "$work/mine" "$work/pictures" -name 'ZDesktopTempPic*' -print)
    [ -z "$strays" ] || fail "SIG$signal: copies left behind: $strays"
    if [ "$failures" -ne 0 ]; then
        cat "$log" >&2
        break
    fi
    echo "$name: SIG$signal: ended with $code, wallpaper $now_uri"
done

[ "$failures" -eq 0 ] || exit 1
echo "$name: passed"
