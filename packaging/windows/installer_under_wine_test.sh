#!/bin/sh
# The real installer under Wine, as a user runs it: silently, without
# administrator rights, in a fresh prefix. The files, the Start-menu shortcut
# and every key must be there; a character file opened the way Explorer
# opens it must come up in the editor; the silent uninstall must leave the
# user's registry and folders as they were. Then once more where another
# program has claimed .mpc first: its claim must stay as it was, throughout.
# The program's and the installer's version resources name the publisher and
# product of the uninstall entry.
# Usage: installer_under_wine_test.sh WINE64 INSTALLER STREVANE_EXE KYLE_MPC SCREENSHOT WEB_PAGE
set -eu
wine64=$1
installer=$2
exe=$3
fixture=$4
screenshot=$5
web_page=$6
# shellcheck source=packaging/windows/installer_test_prefix.sh
. "$(dirname "$0")/installer_test_prefix.sh"

# One publisher and one product name: in the program's version resource and
# the installer's as in the uninstall entry (check_install); the program's
# description, which Task Manager shows as its name, is its own words.
resource() { strings -a -el "$1" | grep -A1 -x "$2" | tail -n 1; }
for file in "$exe" "$installer"; do
    [ "$(resource "$file" CompanyName)" = "The Strevane developers" ] ||
        fail "$file: CompanyName is \"$(resource "$file" CompanyName)\""
    [ "$(resource "$file" ProductName)" = Strevane ] ||
        fail "$file: ProductName is \"$(resource "$file" ProductName)\""
done
[ "$(resource "$exe" FileDescription)" = "Edits JK MPC Files." ] ||
    fail "strevane.exe: FileDescription is \"$(resource "$exe" FileDescription)\", not \"Edits JK MPC Files.\""

# A silent install, then one as a user would meet it, in a fresh prefix.
"$wineserver" -w
snapshot fresh
# The timings leave out the start of Wine's own services.
"$wine64" cmd /c exit
started=$(now)
"$wine64" "$installer" /S >/dev/null 2>&1 || fail "the silent install failed"
install_ms=$(($(now) - started))
"$wineserver" -w
check_install Strevane.Character

# Wine 8 does not read HKCU\Software\Classes when it opens a file, so the
# test alone copies the same keys to HKLM\Software\Classes; they are
# removed again before the uninstall.
for key in Strevane.Character .mpc; do
    export_key "$classes\\$key" |
        sed 's/^\[HKEY_CURRENT_USER\\Software\\Classes\\/[HKEY_LOCAL_MACHINE\\Software\\Classes\\/' |
        iconv -f UTF-8 -t UTF-16LE >"$work/machine.reg"
    wine reg import "$work/machine.reg" >/dev/null || fail "reg import $key"
done
expect_value 'HKLM\Software\Classes\Strevane.Character\shell\open\command' "(Default)" REG_SZ \
    "$open_command"
player="$WINEPREFIX/drive_c/Games/Jedi Knight/Player"
mkdir -p "$player"
cp "$fixture" "$player/kyle.mpc"
"$wineserver" -w

start_display
# As Explorer opens it: "start" hands the file to the shell, which runs the
# registered command, in a Wine desktop of its own.
"$wine64" explorer /desktop=Strevane,420x500 start /unix "$player/kyle.mpc" >"$work/start.log" 2>&1 &
window "^Marbek's Strevane - 1\\.0\$" >/dev/null ||
    fail "opening kyle.mpc showed no window titled \"Marbek's Strevane - 1.0\""
window '^Strevane$' >/dev/null || fail "the editor did not load kyle.mpc (no line-21 message)"
desktop=$(window '^Strevane - Wine desktop$') || fail "no Wine desktop"
sleep 0.5
import -window "$desktop" "$screenshot" || fail "no screenshot"
xdotool mousemove --window "$desktop" 210 250
keys "$desktop" Return
gone '^Strevane$' "the line-21 message did not close"
keys "$desktop" ctrl+q
gone "^Marbek's Strevane" "Ctrl+Q did not end the program"
"$wineserver" -w
stop_display
unset DISPLAY
for key in Strevane.Character .mpc; do
    wine reg delete "HKLM\\Software\\Classes\\$key" /f >/dev/null || fail "reg delete HKLM $key"
done
rm -rf "$WINEPREFIX/drive_c/Games"

"$wine64" cmd /c exit
started=$(now)
uninstall_quietly || fail "the silent uninstall failed"
uninstall_ms=$(($(now) - started))
"$wineserver" -w
check_uninstall
snapshot uninstalled
same_as fresh uninstalled "after the uninstall"

# Another program has claimed .mpc: the install only joins the list of
# programs offered for it, and the uninstall leaves the claim as it was.
wine reg add "$classes\\.mpc" /ve /d Musepack.File /f >/dev/null
wine reg add "$classes\\.mpc" /v "Content Type" /d audio/x-musepack /f >/dev/null
wine reg add "$classes\\.mpc\\OpenWithProgids" /v Musepack.File /t REG_NONE /f >/dev/null
"$wineserver" -w
snapshot claimed
"$wine64" "$installer" /S >/dev/null 2>&1 || fail "the second silent install failed"
"$wineserver" -w
check_install Musepack.File
wine reg query "$classes\\.mpc\\OpenWithProgids" /v Musepack.File >/dev/null ||
    fail "the install took the other program out of .mpc's OpenWithProgids"
uninstall_quietly || fail "the second uninstall failed"
"$wineserver" -w
check_uninstall
snapshot claimed-uninstalled
same_as claimed claimed-uninstalled "where .mpc was claimed"

echo "ok: installed in $install_ms ms, opened kyle.mpc from the shell, uninstalled in" \
    "$uninstall_ms ms leaving nothing; another program's claim on .mpc kept"
