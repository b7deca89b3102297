#!/bin/sh
# `strevane FILE` in a real X display, FILE named with a byte that is not
# UTF-8 (kyle\351.mpc, Latin-1's e acute): the name reaches the system as
# the shell gave it, so the file opens, and Ctrl+S saves that same file.
# Usage: byte_name_open_test.sh STREVANE KYLE_LF_MPC
set -eu
strevane=$1
fixture=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/strevane-byte-name.XXXXXX")
# shellcheck source=window/x_display.sh
. "$(dirname "$0")/x_display.sh"
own_home
editor_test

start_display
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

name=$(printf 'kyle\351.mpc')
cp "$fixture" "$work/$name"
(cd "$work" && exec "$strevane" "$name") >"$work/log" 2>&1 &
editor=$!
main=$(window "^Marbek's Strevane - 1\.0\$") || fail "no editor window"
box=$(window '^(Strevane|INVALID FILE DETECTED!)$') || fail "$name showed no message"
[ "$(xdotool getwindowname "$box")" = Strevane ] || fail "$name was refused"

# The line-21 message closes; then Force1 one step up, and Ctrl+S.
xdotool windowfocus --sync "$box" key Return
gone '^Strevane$' "the line-21 message did not close"
xdotool windowfocus --sync "$main" key --delay 50 Tab Right ctrl+s

# The file as the editor writes it: Force1 at 5, every other level as loaded.
until_same "$(kyle_saved 5)" "$work/$name" "$name was not saved as expected"
[ "$(find "$work" -maxdepth 1 -type f -name 'kyle*')" = "$work/$name" ] ||
    fail "the save wrote another file: $(ls "$work")"
echo "ok: $name on the command line opened and saved under its own name"
