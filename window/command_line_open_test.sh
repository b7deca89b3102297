#!/bin/sh
# `strevane FILE` in a real X display: a character file named on the command
# line opens at once (its line-21 message shows over the window), and a file
# that cannot be read gets the invalid-file message while the window stays.
# Usage: command_line_open_test.sh STREVANE KYLE_MPC
set -eu
strevane=$1
fixture=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/strevane-command-line.XXXXXX")
# shellcheck source=window/x_display.sh
. "$(dirname "$0")/x_display.sh"
own_home
editor_test

# Whether a shown window's title is exactly $1 within $2 tenths of a second.
start_display
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

cp "$fixture" "$work/kyle.mpc"
# A name relative to the folder the program starts in, as a shell gives it.
(cd "$work" && exec "$strevane" kyle.mpc) >"$work/log" 2>&1 &
editor=$!
shows "Marbek's Strevane - 1\.0" >/dev/null || fail "no editor window"
shows "Strevane" >/dev/null || fail "kyle.mpc named on the command line did not open"
kill "$editor"
wait "$editor" 2>/dev/null || true

"$strevane" "$work/missing.mpc" >"$work/log" 2>&1 &
editor=$!
shows "INVALID FILE DETECTED!" >/dev/null || fail "a missing file got no invalid-file message"
shows "Marbek's Strevane - 1\.0" >/dev/null || fail "the window went with the missing file"
kill -0 "$editor" || fail "the program ended over a missing file"
echo "ok: the file on the command line opened; a missing one was refused and the window stayed"
