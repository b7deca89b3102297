#!/bin/sh
# The installer and uninstaller under Wine where they must not do what they
# are asked: while this install's strevane.exe runs (silently, and as a user
# meets it, whose box names Strevane and whose Cancel changes nothing), over
# a file that another program holds open (whose roll-back must put back the
# old program, which differs from the newer one), an older version over a
# newer one, and an uninstall while another program holds a file of the
# install open (silently and through its pages, the box naming the file).
# Each ends with the status of its refusal (3 running, 4 older over newer,
# 5 a file held open) and leaves the install before it whole and listed:
# every file of the profile and every key of the user's registry as they
# were. The same version again repairs the install; once the file is let
# go, the uninstall finishes. An install in a folder of its own
# (/D=C:\Tools\Strevane) is upgraded there, and one uninstall removes it.
# Usage: installer_safety_under_wine_test.sh WINE64 INSTALLER STREVANE_EXE SCREENSHOT WEB_PAGE
#        HOLD_OPEN_EXE MAKENSIS NSIS_SCRIPT STAGE NSIS_OPTION...
set -eu
wine64=$1
installer=$2
exe=$3
screenshot=$4
web_page=$5
hold_open=$6
makensis=$7
script=$8
stage=$9
shift 9
# shellcheck source=packaging/windows/installer_test_prefix.sh
. "$(dirname "$0")/installer_test_prefix.sh"

# Presses key $1 in the newest window of the installer (its box, once one
# shows), which Wine then makes the active one.
press() { press_in '^Strevane Setup' "$1"; }
# The same in the newest window whose title matches $1.
press_in() {
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1) || true
    [ -n "$id" ] || fail "no window \"$1\" to press $2 in"
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    sleep 0.5
    xdotool key "$2"
}

# Waits until Wine's msgbox channel, in $work/msgbox.log, has shown a box
# that says $1 (its trace line whole); else shows the log and fails with $2.
box_says() {
    if ! within grep -qF "L\"$1\"" "$work/msgbox.log"; then
        cat "$work/msgbox.log" >&2
        fail "$2"
    fi
}

# The state a failed run must leave: the user's registry (but the keys Wine
# itself keeps while a display is open), and every file of the profile but
# the temporary folder's, with its bytes.
state() {
    export_key HKCU | awk '/^\[/ { skip = index($0, "[HKEY_CURRENT_USER\\Software\\Wine\\Temporary System Parameters") == 1 }
        !skip' >"$work/$1.reg"
    (cd "$profile" && find . -path ./Temp -prune -o -type f -print0 | xargs -0 sha256sum |
        sort -k 2) >"$work/$1.files"
}
# Fails unless the status $2 is $3 and the state is as it was before; $1
# says what was tried.
left_as_it_was() {
    [ "$2" -eq "$3" ] || fail "$1: the status is $2, not $3"
    state after
    diff "$work/before.reg" "$work/after.reg" >&2 || fail "$1: the registry changed"
    diff "$work/before.files" "$work/after.files" >&2 || fail "$1: the profile's files changed"
}
# Runs the installer or uninstaller ($3...) and fails unless it ends with
# status $2 and leaves the state as it was; $1 says what was tried.
refused() {
    what=$1
    expected=$2
    shift 2
    state before
    status=0
    started=$(now)
    "$wine64" "$@" >/dev/null 2>&1 || status=$?
    ms=$(($(now) - started))
    left_as_it_was "$what" "$status" "$expected"
    echo "ok: $what: status $status after $ms ms, nothing changed"
}

# A newer version's installer, with a README.txt and a program of its own:
# the program differs by one byte, which Windows ignores at its end, so that
# a roll-back that kept the newer one is seen (made without solid
# compression, which only slows the test).
major=${release%%.*}
newer="$((major + 1)).0.0"
mkdir "$work/newer"
cp -p "$stage"/* "$work/newer/"
printf 'The newer one.\r\n' >>"$work/newer/README.txt"
printf '\0' >>"$work/newer/strevane.exe"
"$makensis" "$@" -X"SetCompressor /FINAL zlib" -DVERSION="$newer.0" -DRELEASE="$newer" \
    -DSTAGE="$work/newer" -DOUTFILE="$work/newer-setup.exe" "$script" >"$work/makensis.log" ||
    { cat "$work/makensis.log" >&2; fail "no installer of $newer"; }

"$wine64" "$installer" /S >/dev/null 2>&1 || fail "the silent install failed"
"$wineserver" -w
check_install Strevane.Character
# The same version again puts back what has gone.
rm "$installed/README.txt" "$installed/uninstall.exe"
"$wine64" "$installer" /S >/dev/null 2>&1 || fail "the repair failed"
"$wineserver" -w
check_install Strevane.Character
cmp -s "$stage/README.txt" "$installed/README.txt" || fail "the repair did not put README.txt back"
echo "ok: the same version repairs the install"

# While the program runs.
start_display
"$wine64" "$installed_exe" >"$work/strevane.log" 2>&1 &
editor=$!
window "^Marbek's Strevane - 1\\.0\$" >/dev/null || fail "the installed program showed no window"
refused "a silent install while Strevane runs" 3 "$installer" /S
refused "a silent uninstall while Strevane runs" 3 "$install_dir\\uninstall.exe" /S

# As a user meets it: the welcome page, the licence, then the box (whose
# words Wine's msgbox channel shows), and Cancel.
state before
WINEDEBUG=-all,+msgbox "$wine64" "$installer" >/dev/null 2>"$work/msgbox.log" &
setup=$!
window '^Strevane Setup' >/dev/null || fail "the installer showed no window"
# Return takes each page's default button (Next, I Agree) until the box
# shows, however long each page takes to come.
n=0
until grep -q 'MSGBOX_OnInit' "$work/msgbox.log"; do
    [ "$n" -lt 60 ] || fail "no box came up while Strevane runs"
    press Return
    sleep 0.5
    n=$((n + 1))
done
box_says "Strevane is running. Close Strevane, then click Retry to install it, or Cancel to leave Strevane as it is." \
    "the box does not say to close Strevane"
sleep 0.5
# The screen cut to the windows on it (the box, the page under it, the
# program above).
import -window root "$work/screen.png" || fail "no screenshot"
convert "$work/screen.png" -trim +repage "$screenshot"
press Escape
status=0
wait "$setup" || status=$?
left_as_it_was "Cancel in the box" "$status" 3
echo "ok: the box names Strevane, and Cancel changes nothing"
kill "$editor" 2>/dev/null || true
wait "$editor" 2>/dev/null || true
editor=

# A file of the install that another program holds open without sharing it,
# from hold() until let_go.
mkfifo "$work/hold.in"
hold() {
    rm -f "$work/hold.out"
    "$wine64" "$hold_open" "$install_dir\\README.txt" <"$work/hold.in" >"$work/hold.out" 2>/dev/null &
    holder=$!
    exec 9>"$work/hold.in"
    await "README.txt was not held" test -s "$work/hold.out"
}
let_go() {
    exec 9>&-
    wait "$holder" || true
}
hold
refused "a newer version over a README.txt held open" 5 "$work/newer-setup.exe" /S
let_go

# A newer version goes over this one; this older one does not go over it.
"$wine64" "$work/newer-setup.exe" /S >/dev/null 2>&1 || fail "the newer version's install failed"
"$wineserver" -w
check_install Strevane.Character "$newer" "$work/newer/strevane.exe"
cmp -s "$work/newer/README.txt" "$installed/README.txt" || fail "the newer README.txt is not there"
refused "an older version over a newer, silently" 4 "$installer" /S
state before
WINEDEBUG=-all,+msgbox "$wine64" "$installer" >/dev/null 2>"$work/msgbox.log" &
setup=$!
box_says "Strevane $newer is installed, which is newer than this Strevane $release. Replace it with the older version?" \
    "no box said which is newer before an older version went over a newer"
window '^Strevane Setup' >/dev/null || fail "the box is not shown"
press n
status=0
wait "$setup" || status=$?
left_as_it_was "No in the box" "$status" 4
echo "ok: an older version over a newer asks first, and No changes nothing"

# An uninstall while another program holds README.txt open: silently, as
# the uninstall entry and a user by hand run it; then through its pages,
# whose box names the file and says how to finish, and whose Cancel then
# closes them.
hold
refused "a silent uninstall with README.txt held open" 5 "$install_dir\\uninstall.exe" /S
state before
WINEDEBUG=-all,+msgbox "$wine64" "$install_dir\\uninstall.exe" >/dev/null 2>"$work/msgbox.log" &
uninstaller=$!
window '^Strevane Uninstall' >/dev/null || fail "the uninstaller showed no window"
# Return takes the confirmation page's Uninstall until the box shows.
uninstall_pressed() {
    grep -q 'MSGBOX_OnInit' "$work/msgbox.log" || {
        press_in '^Strevane Uninstall' Return
        sleep 0.5
        false
    }
}
within uninstall_pressed || fail "no box came up while README.txt was held"
box_says "Strevane could not be uninstalled: README.txt in $(printf '%s' "$install_dir" | sed 's/\\/\\\\/g') is open in another program. Close that program, then run the uninstaller again. Nothing was removed." \
    "the box does not name README.txt"
press_in '^Strevane Uninstall' Return
# Then the page says it was not completed, and Cancel closes it.
pages_closed() {
    ! kill -0 "$uninstaller" 2>/dev/null || {
        press_in '^Strevane Uninstall' Escape
        sleep 0.5
        false
    }
}
within pages_closed || fail "the uninstaller's pages did not close"
status=0
wait "$uninstaller" || status=$?
left_as_it_was "the uninstaller's pages with README.txt held open" "$status" 5
echo "ok: the uninstaller's box names README.txt, and its status is 5 with nothing removed"
let_go
stop_display
unset DISPLAY

uninstall_quietly || fail "the silent uninstall failed"
"$wineserver" -w
check_uninstall
echo "ok: uninstalled, once Strevane no longer ran and README.txt was let go"

# A folder of one's own: the upgrade goes there too, and one uninstall takes
# it all away.
state before
own='C:\Tools\Strevane'
"$wine64" "$installer" /S "/D=$own" >/dev/null 2>&1 || fail "the install into $own failed"
"$wineserver" -w
install_dir=$own
installed=$(unix "$own")
cmp -s "$exe" "$installed/strevane.exe" || fail "strevane.exe is not in $own"
expect_value "$uninstall_key" InstallLocation REG_SZ "$own"
"$wine64" "$work/newer-setup.exe" /S >/dev/null 2>&1 || fail "the newer version's install failed"
"$wineserver" -w
cmp -s "$work/newer/strevane.exe" "$installed/strevane.exe" || fail "the upgrade did not go into $own"
expect_value "$uninstall_key" InstallLocation REG_SZ "$own"
expect_value "$uninstall_key" UninstallString REG_SZ "\"$own\\uninstall.exe\""
default=$(unix "$local_app_data\\Programs")
[ ! -e "$default" ] || fail "the upgrade put files into $default: $(ls -A "$default")"
uninstall_quietly || fail "the uninstall from $own failed"
"$wineserver" -w
check_uninstall
left_as_it_was "an install into $own, upgraded and uninstalled" 0 0
echo "ok: the upgrade of an install in $own went there, and one uninstall took it all away"
