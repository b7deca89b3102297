#!/bin/sh
# Checks that a Windows program needs no DLL beside it: every DLL in its
# import table is one that Windows itself has, here the system folder of a
# fresh Wine prefix, and none is a compiler's or Qt's runtime.
# Usage: check_imports.sh OBJDUMP PROGRAM PREFIX
set -eu
objdump=$1
program=$2
system="$3/drive_c/windows/system32"

dlls=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$dlls" ] || { echo "no import table in $program" >&2; exit 1; }
status=0
for dll in $dlls; do
    case $dll in
        api-ms-win-*)
            # An API set: a name that Windows' loader maps to its own DLLs,
            # with no file of that name.
            continue
            ;;
        lib*|Qt*|qt*)
            echo "imports a runtime that is not Windows': $dll" >&2
            status=1
            continue
            ;;
    esac
    if [ -z "$(find "$system" -mindepth 1 -maxdepth 1 -iname "$dll")" ]; then
        echo "imports $dll, which Windows' system folder does not hold" >&2
        status=1
    fi
done
[ $status -ne 0 ] || echo "$(echo "$dlls" | wc -l) DLLs, all Windows' own: $(echo "$dlls" | paste -sd ' ')"
exit $status
