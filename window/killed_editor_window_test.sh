#!/bin/sh
# The real program in a real X display, killed while the process that makes
# its long rewrite in place is still at work: strace holds that writer at the
# file's cut, which the program itself never makes, so that its "Saving…"
# box shows. The program's window and its box are gone at once all the same,
# since the writer keeps none of the program's descriptors; once the writer
# goes on, the file holds the new levels, through both of its names.
# Usage: killed_editor_window_test.sh STREVANE KYLE_MPC
set -eu
strevane=$1
fixture=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/strevane-killed-editor.XXXXXX")
# shellcheck source=window/x_display.sh
. "$(dirname "$0")/x_display.sh"
own_home
tracer=
end_test() {
    [ -z "$tracer" ] || kill "$tracer" 2>/dev/null || true
    end_editor_test
}
trap end_test EXIT

start_display
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY QT_QPA_PLATFORMTHEME WINEPREFIX
# Force1 set to 0, the other rows as kyle.mpc holds them.
expected=$(kyle_saved 0)

# kyle.mpc followed by a line of 1 MiB, which the save cuts off; a second
# hard link makes the save rewrite the file where it is.
{
    cat "$fixture"
    head -c 1048576 /dev/zero | tr '\0' x
    echo
} >"$work/kyle.mpc"
ln "$work/kyle.mpc" "$work/link.mpc"

# -I1: strace lets its tracees go when it is asked to end. (A sanitizer
# build's leak check cannot run under a tracer.)
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" strace -I1 -f -qq -o "$work/cuts" \
    -e trace=ftruncate -e inject=ftruncate:delay_enter=600000000 \
    "$strevane" "$work/kyle.mpc" >"$work/log" 2>&1 &
tracer=$!
form=$(shows "Marbek's Strevane - 1\.0") || fail "no editor window"
box=$(shows Strevane) || fail "kyle.mpc did not load"
keys "$box" Return
gone "^Strevane$" "\"Strevane\" did not close"
keys "$form" Tab Home ctrl+s
await "Ctrl+S started no writer that cuts the file" grep -qs 'ftruncate(' "$work/cuts"
writer=$(sed -n 's/^\([0-9][0-9]*\) *ftruncate(.*/\1/p' "$work/cuts" | head -n 1)
editor=$(pgrep -P "$tracer")
if [ -z "$writer" ] || [ "$writer" = "$editor" ]; then
    fail "the cut was not made by a writer of its own"
fi
shows Strevane >/dev/null || fail "no progress box while the writer is held"

kill -s KILL "$editor"
gone "^Marbek's Strevane - 1\.0" "the killed program's window stayed while its writer worked"
gone "^Strevane\$" "the killed program's progress box stayed while its writer worked"
editor=
grep -q "^$writer .*resumed>" "$work/cuts" && fail "the writer's cut was let go too soon"

kill -s TERM "$tracer"
wait "$tracer" || true
tracer=
until_same "$expected" "$work/kyle.mpc" "the writer did not finish the save"
cmp -s "$expected" "$work/link.mpc" || fail "the second link does not hold the save"
echo "ok: the killed program's window and box went at once while its writer worked; the writer then finished the save"
