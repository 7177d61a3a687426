#!/usr/bin/env bash
# Exports sample settings from a Linux settings file with the Export command, imports
# each file with Wine's registry editor into a throwaway prefix, and checks
# that every value reads back identical through the Windows registry API.
#   tests/wine/export-import.sh LINUX_BUILD_DIR
# Needs wine64 and the MinGW-w64 compiler (g++-mingw-w64-x86-64).
set -euo pipefail
build=$(cd "${1:?usage: $0 LINUX_BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
name=export-import
# shellcheck source=tests/lib/session.sh
source "$here/../lib/session.sh"
tool="$build/tests/export_sample"
if [ ! -x "$tool" ]; then
    echo "missing $tool: build the Linux tests first" >&2
    exit 1
fi

begin_work
private_session
private_wine_prefix

x86_64-w64-mingw32-g++-posix -O1 -municode -static -o "$work/reg_dump.exe" "$here/reg_dump.cpp"

# scenario, and the first two bytes the file must start with.
for case in "ascii:Wi" "unicode:fffe"; do
    scenario=${case%%:*}
    start=${case#*:}
    reg="$work/$scenario.reg"
    "$tool" "$scenario" "$reg" "$work/$scenario.expected"

    if [ "$scenario" = ascii ]; then
        head=$(head -c 2 "$reg")
        [ "$(LC_ALL=C grep -c $'\r$' "$reg")" -eq "$(wc -l <"$reg")" ] || { echo "$scenario: a line without CR LF"; failures=$((failures + 1)); }
        LC_ALL=C grep -q '[^ -~'$'\r'']' "$reg" && { echo "$scenario: a byte beyond printable ASCII"; failures=$((failures + 1)); }
    else
        head=$(head -c 2 "$reg" | od -An -tx1 | tr -d ' \n')
    fi
    if [ "$head" != "$start" ]; then
        echo "$scenario: file starts with '$head', not '$start'"
        failures=$((failures + 1))
    fi

    wine reg delete 'HKCU\Software\Zarvo Desktop' /f >/dev/null 2>&1 || true
    wine regedit /S "$(winepath -w "$reg")"
    wine "$work/reg_dump.exe" 'Software\Zarvo Desktop' \
        'Software\Microsoft\Windows\CurrentVersion\Run|Zarvo Desktop' >"$work/$scenario.actual" || true
    if diff <(sort "$work/$scenario.expected") <(sort "$work/$scenario.actual"); then
        echo "$scenario: $(wc -l <"$work/$scenario.expected") keys and values read back identical"
    else
        echo "$scenario: the imported values differ (< exported, > read back)"
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ]
