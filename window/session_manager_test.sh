#!/bin/sh
# The real program under an X11 session manager (a test program of the
# XSMP protocol, session_end_test_manager), with a level moved and not
# saved. At a shutdown that allows interaction the program asks its turn,
# and asks whether to save: Cancel asks the manager to cancel the shutdown,
# and the program and its change stay; Save saves. With nothing to save it
# asks no turn. The manager's "die" then ends the program with status 0,
# asking nothing, a change not saved or not.
# Usage: session_manager_test.sh STREVANE SESSION_MANAGER_EXE KYLE_MPC
set -eu
strevane=$1
manager_exe=$2
fixture=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/strevane-session-manager.XXXXXX")
# shellcheck source=window/x_display.sh
. "$(dirname "$0")/x_display.sh"
own_home
manager=
end_test() {
    [ -z "$manager" ] || kill "$manager" 2>/dev/null || true
    end_editor_test
}
trap end_test EXIT

# libICE listens on TCP too, on every address: the manager runs in a network
# namespace of its own, where only its socket in the file system is reached.
if ! unshare --net --map-root-user true 2>/dev/null; then
    echo "SKIP: no network namespace can be made here (unshare --net --map-root-user)"
    exit 77
fi
mkfifo "$work/manager.in"
unshare --net --map-root-user "$manager_exe" "$work/address" <"$work/manager.in" \
    >"$work/manager.out" 2>"$work/manager.err" &
manager=$!
exec 9>"$work/manager.in"
await "the session manager gave no address" test -s "$work/address"
tell() { echo "$1" >&9; }
# Whether the manager's line $1 is $2, whole.
line_is() {
    [ "$(wc -l <"$work/manager.out")" -ge "$1" ] && [ "$(sed -n "$1p" "$work/manager.out")" = "$2" ]
}
# Waits for the manager's line $1 to be $2; else shows its lines and fails.
said() {
    if ! within line_is "$1" "$2"; then
        sed 's/^/manager: /' "$work/manager.out" "$work/manager.err" >&2
        fail "the manager's line $1 is not \"$2\""
    fi
}
# Whether the editor has ended.
ended() { ! kill -0 "$editor" 2>/dev/null; }

start_display
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY QT_QPA_PLATFORMTHEME
cp "$fixture" "$work/kyle.mpc"
SESSION_MANAGER=$(cat "$work/address") "$strevane" "$work/kyle.mpc" >"$work/log" 2>&1 &
editor=$!
form=$(shows "Marbek's Strevane - 1\\.0") || fail "no editor window"
box=$(shows Strevane) || fail "kyle.mpc did not load"
keys "$box" Return
gone "^Strevane$" "the line-21 message did not close"
keys "$form" Tab Right
shows "Marbek's Strevane - 1\\.0\\*" >/dev/null || fail "the title shows no change"
said 1 registered

# Cancel: the shutdown is to be cancelled, and nothing changes.
tell shutdown
said 2 interacting
box=$(shows Strevane) || fail "a shutdown with a change not saved asked nothing"
keys "$box" Escape
said 3 "done cancel"
said 4 "not saved"
kill -0 "$editor" || fail "Cancel ended the program"
cmp -s "$fixture" "$work/kyle.mpc" || fail "Cancel changed the file"
tell cancelled
echo "ok: Cancel asked the manager to cancel the shutdown, and kept the change"

# Save, the default button.
tell shutdown
said 5 interacting
box=$(shows Strevane) || fail "the second shutdown asked nothing"
keys "$box" Return
said 6 "done"
said 7 saved
until_same "$(kyle_saved 5)" "$work/kyle.mpc" "Save did not save the change"
echo "ok: Save saved Force1 at 5"

# Nothing to save: no turn asked for.
shows "Marbek's Strevane - 1\\.0" >/dev/null || fail "the title still shows a change after Save"
tell shutdown
said 8 saved
tell cancelled
echo "ok: with nothing to save no turn to ask was asked for"

# "die" with a change not saved: the program ends with 0, asking nothing,
# and the file stays as it was saved.
keys "$form" Right
shows "Marbek's Strevane - 1\\.0\\*" >/dev/null || fail "the title shows no change"
tell die
await "the manager's die did not end the program" ended
status=0
wait "$editor" || status=$?
editor=
[ "$status" -eq 0 ] || fail "the manager's die ended the program with status $status"
said 9 closed
cmp -s "$(kyle_saved 5)" "$work/kyle.mpc" || fail "die changed the file"
echo "ok: die ended the program with status 0 and left the file as saved"
