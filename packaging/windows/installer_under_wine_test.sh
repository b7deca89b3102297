#!/bin/sh
# The real installer under Wine, as a user runs it: silently, without
# administrator rights, in a fresh prefix. The files, the Start-menu shortcut
# and every key must be there; a character file opened the way Explorer
# opens it must come up in the editor; the silent uninstall must leave the
# user's registry and folders as they were. Then once more where another
# program has claimed .mpc first: its claim must stay as it was, throughout.
# Usage: installer_under_wine_test.sh WINE64 INSTALLER STREVANE_EXE KYLE_MPC SCREENSHOT
set -eu
wine64=$1
installer=$2
exe=$3
fixture=$4
screenshot=$5

work=$(mktemp -d "${TMPDIR:-/tmp}/strevane-installer.XXXXXX")
prefix="$work/prefix"
# shellcheck source-path=SCRIPTDIR source=../../cmake/wine-env.sh
. "$(dirname "$0")/../../cmake/wine-env.sh"
unset WAYLAND_DISPLAY DISPLAY
# shellcheck source-path=SCRIPTDIR source=../../window/x_display.sh
. "$(dirname "$0")/../../window/x_display.sh"
own_home
finish() {
    "$wineserver" -k 2>/dev/null || true
    stop_display
    rm -rf "$work"
}
trap finish EXIT
fail() {
    echo "FAIL: $*" >&2
    [ -z "${DISPLAY:-}" ] || import -window root "$screenshot.failed.png" 2>/dev/null || true
    exit 1
}
# A Windows command's output without its CRs, and its exit status.
wine() {
    status=0
    "$wine64" "$@" >"$work/wine.out" 2>/dev/null || status=$?
    tr -d '\r' <"$work/wine.out"
    return "$status"
}
# Milliseconds since the epoch, for the timings.
now() { date +%s%3N; }

new_prefix
"$wineserver" -w
unix() { wine winepath -u "$1"; }
local_app_data=$(wine cmd /c echo %LOCALAPPDATA%)
app_data=$(wine cmd /c echo %APPDATA%)
install_dir="$local_app_data\\Programs\\Strevane"
installed_exe="$install_dir\\strevane.exe"
installed=$(unix "$install_dir")
shortcut=$(unix "$app_data\\Microsoft\\Windows\\Start Menu\\Programs")/Strevane.lnk
profile=$(dirname "$(dirname "$(unix "$app_data")")")
[ -d "$profile/AppData" ] || fail "no user profile folder at $profile"

classes='HKCU\Software\Classes'
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Strevane'
open_command="\"$installed_exe\" \"%1\""
# Every key the install makes, each taken away by the uninstall.
made_keys="$classes\\Strevane.Character
$classes\\Applications\\strevane.exe
$uninstall_key
HKCU\\Software\\Strevane"

# Wine writes an export in UTF-16, as Windows does.
export_key() {
    wine reg export "$1" "$work/export.reg" /y >/dev/null || fail "reg export $1"
    iconv -f UTF-16LE -t UTF-8 "$work/export.reg"
}
# What the user's side of the prefix holds: every key and value, and every
# file and folder of the profile. (An export carries no times of change.)
# The uninstaller runs as a copy of itself in the temporary folder, so that
# it can delete itself; that copy goes with it, but not its empty folder
# %TEMP%\~nsuN.tmp, which stays until the temporary folder is cleaned.
snapshot() {
    export_key HKCU >"$work/$1.reg"
    (cd "$profile" && find . | sort) >"$work/$1.all-files"
    grep -v '^\./Temp/~nsu[0-9]*\.tmp$' "$work/$1.all-files" >"$work/$1.files" || true
    for folder in "$profile"/Temp/~nsu*.tmp; do
        [ ! -e "$folder" ] || [ -z "$(ls -A "$folder")" ] || fail "$folder is not empty: $(ls -A "$folder")"
    done
}
same_as() {
    diff "$work/$1.reg" "$work/$2.reg" >&2 || fail "$3: the registry differs from before the install"
    diff "$work/$1.files" "$work/$2.files" >&2 || fail "$3: the profile's files differ from before the install"
}

# The line "    NAME    TYPE    DATA" of key $1 must be there as given.
expect_value() {
    key=$1
    name=$2
    line="    $2    $3    $4"
    if [ "$name" = "(Default)" ]; then
        out=$(wine reg query "$key" /ve) || fail "no key $key"
    else
        out=$(wine reg query "$key" /v "$name") || fail "no value $name in $key"
    fi
    printf '%s\n' "$out" | grep -Fxq -- "$line" || {
        printf '%s\n' "$out" >&2
        fail "in $key: expected \"$line\""
    }
}

# $1: the data .mpc's default value must hold after the install.
check_install() {
    for file in strevane.exe README.txt LICENSE.txt uninstall.exe; do
        [ -f "$installed/$file" ] || fail "$file is not in $installed"
    done
    cmp -s "$exe" "$installed/strevane.exe" || fail "the installed strevane.exe is not the one built"
    [ -f "$shortcut" ] || fail "no Start-menu shortcut at $shortcut"
    # The shortcut names the installed program.
    grep -aq 'Programs\\Strevane\\strevane.exe' "$shortcut" ||
        grep -aq 'P.r.o.g.r.a.m.s.\\.S.t.r.e.v.a.n.e.\\.s.t.r.e.v.a.n.e...e.x.e' "$shortcut" ||
        fail "the shortcut does not name $installed_exe"

    expect_value "$uninstall_key" DisplayName REG_SZ Strevane
    expect_value "$uninstall_key" DisplayVersion REG_SZ "$release"
    expect_value "$uninstall_key" Publisher REG_SZ "The Strevane developers"
    expect_value "$uninstall_key" DisplayIcon REG_SZ "$installed_exe,0"
    expect_value "$uninstall_key" UninstallString REG_SZ "\"$install_dir\\uninstall.exe\""
    expect_value "$uninstall_key" QuietUninstallString REG_SZ "\"$install_dir\\uninstall.exe\" /S"
    expect_value "$uninstall_key" NoModify REG_DWORD 0x1
    expect_value "$uninstall_key" NoRepair REG_DWORD 0x1
    size_kb=$(($(du -sk "$installed" | cut -f1)))
    estimated=$(wine reg query "$uninstall_key" /v EstimatedSize | sed -n 's/.*REG_DWORD *0x//p')
    [ -n "$estimated" ] || fail "no EstimatedSize"
    estimated=$((0x$estimated))
    if [ "$estimated" -lt $((size_kb * 9 / 10)) ] || [ "$estimated" -gt $((size_kb * 11 / 10 + 8)) ]; then
        fail "EstimatedSize $estimated KB, but the folder holds $size_kb KB"
    fi

    expect_value "$classes\\Strevane.Character" "(Default)" REG_SZ "Jedi Knight multiplayer character"
    expect_value "$classes\\Strevane.Character\\DefaultIcon" "(Default)" REG_SZ "$installed_exe,0"
    expect_value "$classes\\Strevane.Character\\shell\\open\\command" "(Default)" REG_SZ "$open_command"
    expect_value "$classes\\.mpc\\OpenWithProgids" Strevane.Character REG_NONE ""
    expect_value "$classes\\Applications\\strevane.exe\\SupportedTypes" .mpc REG_SZ ""
    expect_value "$classes\\Applications\\strevane.exe\\shell\\open\\command" "(Default)" REG_SZ \
        "$open_command"
    expect_value 'HKCU\Software\Strevane\Capabilities\FileAssociations' .mpc REG_SZ Strevane.Character
    expect_value 'HKCU\Software\RegisteredApplications' Strevane REG_SZ \
        'Software\Strevane\Capabilities'
    expect_value "$classes\\.mpc" "(Default)" REG_SZ "$1"
}

check_uninstall() {
    [ ! -e "$installed" ] || fail "$installed is still there: $(ls -A "$installed")"
    [ ! -e "$shortcut" ] || fail "the Start-menu shortcut is still there"
    printf '%s\n' "$made_keys" | while read -r key; do
        if wine reg query "$key" >/dev/null; then fail "$key is still there"; fi
    done
}

release=$(sed -n 's/^RELEASE=//p' "$(dirname "$installer")/version.env")
[ -n "$release" ] || fail "no RELEASE in version.env beside the installer"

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
window "^Marbek's Strevane - 1\\.0\$" 600 >/dev/null ||
    fail "opening kyle.mpc showed no window titled \"Marbek's Strevane - 1.0\""
window '^Strevane$' 100 >/dev/null || fail "the editor did not load kyle.mpc (no line-21 message)"
desktop=$(window '^Strevane - Wine desktop$' 100) || fail "no Wine desktop"
sleep 0.5
import -window "$desktop" "$screenshot" || fail "no screenshot"
xdotool mousemove --window "$desktop" 210 250
xdotool windowfocus --sync "$desktop" 2>/dev/null || true
xdotool key --delay 50 Return ctrl+q
"$wineserver" -w
stop_display
unset DISPLAY
for key in Strevane.Character .mpc; do
    wine reg delete "HKLM\\Software\\Classes\\$key" /f >/dev/null || fail "reg delete HKLM $key"
done
rm -rf "$WINEPREFIX/drive_c/Games"

"$wine64" cmd /c exit
started=$(now)
"$wine64" "$install_dir\\uninstall.exe" /S >/dev/null 2>&1 || fail "the silent uninstall failed"
# Its copy in the temporary folder goes on; it is done when the folder is.
n=0
while [ -e "$installed" ] && [ "$n" -lt 300 ]; do
    sleep 0.01
    n=$((n + 1))
done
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
"$wine64" "$install_dir\\uninstall.exe" /S >/dev/null 2>&1 || fail "the second uninstall failed"
"$wineserver" -w
check_uninstall
snapshot claimed-uninstalled
same_as claimed claimed-uninstalled "where .mpc was claimed"

echo "ok: installed in $install_ms ms, opened kyle.mpc from the shell, uninstalled in" \
    "$uninstall_ms ms leaving nothing; another program's claim on .mpc kept"
