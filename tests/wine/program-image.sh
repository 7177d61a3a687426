#!/usr/bin/env bash
# What dist/ZarvoDesktop.exe holds, read from the file itself: a 64-bit x86
# program that needs no DLL beyond Windows' own, with its icons, the About
# picture, the Manage menu, the version and the manifest.
#   tests/wine/program-image.sh [LINUX_BUILD_DIR]   (the argument is not used)
# Skips (exit 0) while dist/ZarvoDesktop.exe has not been built.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
exe="$repo/dist/ZarvoDesktop.exe"
name=program-image
# shellcheck source=tests/lib/session.sh
source "$repo/tests/lib/session.sh"
if [ ! -f "$exe" ]; then
    echo "program-image: skipped: dist/ZarvoDesktop.exe is not built (scripts/build-windows makes it)"
    exit 0
fi

headers=$(x86_64-w64-mingw32-objdump -p "$exe")
resources=$(x86_64-w64-mingw32-windres -i "$exe" -O rc)

check "a 64-bit x86 program" grep -q 'file format pei-x86-64' <<<"$headers"
check "a program for the Windows subsystem" grep -q '^Subsystem.*(Windows GUI)' <<<"$headers"

# The DLLs every Windows carries; anything else (the MinGW runtime, a C++
# library, winpthread) would have to ship beside the program.
windows_own='^(advapi32|comctl32|comdlg32|gdi32|kernel32|msvcrt|ole32|oleaut32|shell32|shlwapi|user32|uxtheme|windowscodecs|wtsapi32)\.dll$'
imports=$(sed -n 's/^\tDLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z')
others=$(grep -vE "$windows_own" <<<"$imports" || true)
check "needs no DLL beyond Windows' own ($(echo $imports))" test -z "$others"
[ -z "$others" ] || echo "  not Windows' own: $others"

for icon in 128 204 205 206 207 208 209 213 214; do
    check "icon $icon" grep -q "^$icon 14 /\* RT_GROUP_ICON \*/" <<<"$resources"
done
check "bitmap 201" grep -q '^201 2 /\* RT_BITMAP \*/' <<<"$resources"
menu=$(grep -A8 '^215 MENU' <<<"$resources")
check "menu 215 holds Options" grep -q '"Options", 32782' <<<"$menu"
check "menu 215 holds Export" grep -q '"Export", 32781' <<<"$menu"
check "menu 215 holds Clear" grep -q '"Clear", 32780' <<<"$menu"
check "version 1.23" grep -q 'FILEVERSION 1, *23, *0, *0' <<<"$resources"
manifest=$(grep -A40 '^1 24 /\* RT_MANIFEST \*/' <<<"$resources")
check "manifest asks for common controls 6" grep -q 'Microsoft.Windows.Common-Controls.*version=""6\.0' <<<"$manifest"
check "manifest runs as the invoker" grep -q 'level=""asInvoker""' <<<"$manifest"
check "manifest names amd64" grep -q 'processorArchitecture=""amd64""' <<<"$manifest"

echo "program-image: $failures failed"
[ "$failures" -eq 0 ]
