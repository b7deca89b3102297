#!/bin/sh
# Runs the Windows registry store's test program under Wine in a throw-away
# prefix: writes the keys it reads with reg.exe, then runs it.
# Usage: run_reg_windows_test.sh WINE64 WINESERVER TEST_EXE
set -eu
wine64=$1
wineserver=$2
exe=$3

prefix=$(mktemp -d "${TMPDIR:-/tmp}/strevane-wine.XXXXXX")
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
# reg.exe gets non-ASCII text from the command line through the locale.
export LC_ALL=C.UTF-8

finish() {
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$prefix"
}
trap finish EXIT

"$wine64" wineboot -i >/dev/null 2>&1

K='HKLM\Software\Strevane Test'
add() { "$wine64" reg add "$@" /f >/dev/null; }
long=$(printf '%0300d' 0)
fits=$(printf '%0254d' 0)

# The 32-bit view, which the game's installer writes and the editor reads.
add "$K\Main" /v 'CD Path' /t REG_SZ /d 'D:\Data' /reg:32
add "$K\Main" /v 'Install Path' /t REG_SZ /d 'C:\Games\Jedi Knight' /reg:32
add "$K\Main" /v 'Version' /t REG_DWORD /d 1 /reg:32
add "$K\Main" /v 'Language' /t REG_SZ /d 'English' /reg:32
add "$K\Lower" /v 'install path' /t REG_SZ /d 'C:\Games\Jedi Knight' /reg:32
add "$K\Long" /v 'A Before' /t REG_SZ /d 'yes' /reg:32
add "$K\Long" /v 'Blob' /t REG_SZ /d "$long" /reg:32
add "$K\Long" /v 'Install Path' /t REG_SZ /d 'C:\Games\Jedi Knight' /reg:32
add "$K\Fits" /v 'Blob' /t REG_SZ /d "$fits" /reg:32
add "$K\Fits" /v 'Install Path' /t REG_SZ /d 'C:\Games\Jedi Knight' /reg:32
add "$K\Accent" /v 'Install Path' /t REG_SZ /d 'C:\Jeux\Académie' /reg:32
# The 64-bit view: a decoy for Main, and a key only there.
add "$K\Main" /v 'Install Path' /t REG_SZ /d 'C:\Wrong View' /reg:64
add "$K\Only64" /v 'Install Path' /t REG_SZ /d 'C:\Games\Jedi Knight' /reg:64

"$wine64" "$exe"
