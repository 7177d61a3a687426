#!/usr/bin/env bash
# The Debian package as a user gets it: made by CPack from a Linux build,
# checked by lintian, desktop-file-validate, appstreamcli and man, unpacked
# into a throwaway root, and the program started there from its menu entry
# (gio launch) on a private X display. Turning on run at login in that program
# writes an autostart entry that starts the unpacked program, not the build.
#   tests/package/deb.sh LINUX_BUILD_DIR
# Skips (exit 0) while the build holds no Qt program to package.
set -euo pipefail
build=$(cd "${1:?usage: $0 LINUX_BUILD_DIR}" && pwd)
app_id=com.zarvo.Desktop
name=deb
# shellcheck source=tests/lib/session.sh
source "$(dirname "$0")/../lib/session.sh"

if [ ! -f "$build/CPackConfig.cmake" ]; then
    echo "deb: skipped: $build has no package configuration (the Qt program is not built there)"
    exit 0
fi
require_tools cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli man file gio Xvfb xdotool xprop
begin_work


cmake --build "$build" --target zarvo-desktop zarvo_packaging_files >/dev/null
(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log") || { cat "$work/cpack.log" >&2; exit 1; }
debs=("$work"/out/zarvo-desktop_*_amd64.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "deb: cpack made no zarvo-desktop_VERSION_amd64.deb" >&2; ls "$work/out" >&2; exit 1; }
echo "deb: ${deb##*/}"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
dpkg-deb --contents "$deb"

control=$(dpkg-deb --field "$deb")
check "the package depends on the Qt and C libraries it links" \
    grep -qE '^Depends: .*libc6.*libqt6widgets6' <<<"$control"
# Qt picks its window-system plugin at run time; nothing linked names Wayland's.
check "the package depends on Qt's Wayland plugin" \
    grep -qE '^Depends: (.*, )?qt6-wayland(,|$| )' <<<"$control"

# Errors fail the test; warnings are shown for whoever reads the log.
check "lintian finds no error" lintian --fail-on error --tag-display-limit 0 "$deb"

mkdir "$work/root"
dpkg-deb --extract "$deb" "$work/root"
root="$work/root"
# What each desktop looks for, at the place where it looks.
expected=(
    usr/bin/zarvo-desktop
    "usr/share/applications/$app_id.desktop"
    "usr/share/metainfo/$app_id.metainfo.xml"
    usr/share/man/man1/zarvo-desktop.1.gz
    usr/share/doc/zarvo-desktop/copyright
    usr/share/doc/zarvo-desktop/changelog.Debian.gz
)
for size in 16 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
for file in "${expected[@]}"; do
    check "holds /$file" test -s "$root/$file"
done
for size in 16 32 48 64 128 256; do
    check "the ${size}x$size icon is $size pixels square" \
        grep -q "PNG image data, $size x $size" <(file "$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
check "desktop-file-validate passes" desktop-file-validate "$root/usr/share/applications/$app_id.desktop"
check "appstreamcli validate passes" appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml"
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/zarvo-desktop.1.gz" 2>&1 >/dev/null)
check "the manual page formats without a warning" test -z "$man_warnings"
[ -z "$man_warnings" ] || echo "$man_warnings"
check "the manual page tells the exit codes" \
    grep -q 'EXIT STATUS' <(LC_ALL=C.UTF-8 man -l "$root/usr/share/man/man1/zarvo-desktop.1.gz" 2>/dev/null)

# Other distributions install with CMake: the same tree under their prefix.
cmake --install "$build" --prefix "$work/prefix/usr" >/dev/null
check "cmake --install gives the package's layout" \
    diff <(cd "$root" && find . -type f | sort) <(cd "$work/prefix" && find . -type f | sort)

# The unpacked program, started from its own menu entry on a private display,
# with nothing of the user's session around it.
private_session
export QT_QPA_PLATFORM=xcb
export PATH="$root/usr/bin:$PATH"
export XDG_DATA_DIRS="$root/usr/share:/usr/share"

private_display 800x600x24
window_manager

main_window() { xdotool search --onlyvisible --name '^Zarvo Desktop$' 2>/dev/null | head -n 1; }
window_shown() { test -n "$(main_window)"; }
gio launch "$root/usr/share/applications/$app_id.desktop" >"$work/launch.log" 2>&1 || true
if ! wait_for 30 window_shown; then
    echo "deb: no window after gio launch" >&2
    pgrep -a zarvo-desktop >&2 || echo "deb: the program is not running" >&2
    cat "$work/launch.log" >&2
    exit 1
fi
window=$(main_window)
pid=$(xdotool getwindowpid "$window")
pids+=("$pid")
check "the menu entry started the unpacked program" test "$(readlink "/proc/$pid/exe")" = "$root/usr/bin/zarvo-desktop"
# On X11 docks tie a window to its menu entry by the window's class.
wm_class=$(sed -n 's/^StartupWMClass=//p' "$root/usr/share/applications/$app_id.desktop")
check "the window's class is the menu entry's StartupWMClass" \
    grep -q "^WM_CLASS(STRING) = \"$wm_class\"," <(xprop -id "$window" WM_CLASS)

# " Run On Login" sits at (230, 99) in the dialog's 311 by 274 units; the box
# is at its left end.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((235 * WIDTH / 311)) $((104 * HEIGHT / 274)) click 1
entry="$XDG_CONFIG_HOME/autostart/zarvo-desktop.desktop"
if wait_for 10 test -s "$entry"; then
    check "the autostart entry starts the unpacked program with /s" \
        grep -qxF "Exec=$root/usr/bin/zarvo-desktop /s" "$entry"
    cat "$entry"
else
    check "run at login wrote the autostart entry" false
fi

kill "$pid"
wait_for 10 bash -c "! kill -0 $pid 2>/dev/null" || check "the program ended" false

echo "deb: $failures failed"
[ "$failures" -eq 0 ]
