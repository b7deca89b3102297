#!/bin/sh
# The real strevane.exe under Wine at the session's end, with a level moved
# and not saved. A test program plays Windows at a logout: WM_QUERYENDSESSION
# brings up the question whether to save, while the program tells the system
# why the logout waits (ShutdownBlockReasonCreate, seen through Wine's relay
# trace). Cancel answers that the session must go on, and the program and its
# change stay; Save saves and lets it end; Don't Save lets it end and leaves
# the file as it was. WM_ENDSESSION then ends the program with status 0.
# Without a change the answer comes at once, with no question.
# Usage: session_end_under_wine_test.sh WINE64 STREVANE_EXE KYLE_MPC SENDER_EXE
set -eu
wine64=$1
exe=$2
fixture=$3
sender_exe=$4

# shellcheck source=window/x_display.sh
. "$(dirname "$0")/x_display.sh"
wine_display_test "$(dirname "$0")/../cmake/wine-env.sh"
fail() {
    echo "FAIL: $*" >&2
    [ ! -s "$work/trace.log" ] || grep -a 'ShutdownBlock' "$work/trace.log" | sed 's/^/wine: /' >&2
    exit 1
}

unset DISPLAY
new_prefix
# Every program in one Wine desktop, which keeps the windows' focus as
# Windows does, so that the test program finds the editor's window; and the
# two calls that say why the session's end waits, traced.
"$wine64" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Strevane /f >/dev/null 2>&1
"$wine64" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Strevane /d 420x500 /f >/dev/null 2>&1
"$wine64" reg add 'HKCU\Software\Wine\Debug' /v RelayInclude \
    /d 'user32.ShutdownBlockReasonCreate;user32.ShutdownBlockReasonDestroy' /f >/dev/null 2>&1
file="$WINEPREFIX/drive_c/kyle.mpc"
cp "$fixture" "$file"
"$wineserver" -w
start_display

# Whether process $1 has ended.
ended() { ! kill -0 "$1" 2>/dev/null; }
# Starts the editor on kyle.mpc and closes the line-21 message; with $1
# "move", then moves Force1 one step up, which the title marks.
start() {
    WINEDEBUG=-all,+relay "$wine64" "$exe" 'C:\kyle.mpc' >/dev/null 2>"$work/trace.log" &
    editor=$!
    shows Strevane >/dev/null || fail "kyle.mpc did not load (no line-21 message)"
    desktop=$(shows 'Strevane - Wine desktop') || fail "no Wine desktop"
    # Wine takes keys into its desktop only with the pointer over it.
    xdotool mousemove --window "$desktop" 210 250
    keys "$desktop" Return
    gone '^Strevane$' "the line-21 message did not close"
    if [ "${1:-}" = move ]; then
        keys "$desktop" Tab Right
        shows "Marbek's Strevane - 1\\.0\\*" >/dev/null || fail "the title shows no change"
    fi
}
# Sends WM_QUERYENDSESSION in the background; its answer goes to $work/answer.
query() {
    rm -f "$work/answer"
    "$wine64" "$sender_exe" "Marbek's Strevane" query >"$work/answer" 2>/dev/null &
    sender=$!
}
# Waits for the question, and for the reason the system is given while it
# shows, whole; then answers it with the keys $1.
answer() {
    shows Strevane >/dev/null || fail "WM_QUERYENDSESSION with a change not saved asked nothing"
    reason='ShutdownBlockReasonCreate([0-9a-f]*,[0-9a-f]* L"Strevane is asking whether to save the changes to kyle.mpc.")'
    await "the program gave the system no reason for the wait" grep -aq "$reason" "$work/trace.log"
    keys "$desktop" "$1"
    await "WM_QUERYENDSESSION got no answer" ended "$sender"
}
# The answer to WM_QUERYENDSESSION must be $1.
answered() {
    [ "$(tr -d '\r' <"$work/answer")" = "$1" ] ||
        fail "WM_QUERYENDSESSION was answered \"$(cat "$work/answer")\", not $1"
}
# Sends WM_ENDSESSION with the session ending: the program must end with 0.
end_session() {
    "$wine64" "$sender_exe" "Marbek's Strevane" end >/dev/null 2>&1 || fail "no WM_ENDSESSION sent"
    await "WM_ENDSESSION did not end the program" ended "$editor"
    status=0
    wait "$editor" || status=$?
    [ "$status" -eq 0 ] || fail "WM_ENDSESSION ended the program with status $status"
}

# Cancel keeps the session: the program runs on, its change marked, the
# file as it was. Windows then tells it that the session goes on.
start move
query
answer Escape
answered 0
kill -0 "$editor" 2>/dev/null || fail "Cancel ended the program"
shown "^Marbek's Strevane - 1\\.0\\*\$" >/dev/null || fail "after Cancel the title shows no change"
cmp -s "$fixture" "$file" || fail "Cancel changed the file"
grep -aq 'Call user32.ShutdownBlockReasonDestroy' "$work/trace.log" ||
    fail "the reason was not taken back once the question was answered"
"$wine64" "$sender_exe" "Marbek's Strevane" kept >/dev/null 2>&1 || fail "no WM_ENDSESSION sent"
echo "ok: Cancel answered 0 and kept the change"

# Save, the default button: the file is saved, and the session may end.
query
answer Return
answered 1
until_same "$(kyle_saved 5)" "$file" "Save did not save the change"
end_session
echo "ok: Save saved Force1 at 5, answered 1, and WM_ENDSESSION ended the program with 0"

# Don't Save: the session may end, and the file stays as it was saved.
start move
query
answer alt+n
answered 1
end_session
cmp -s "$(kyle_saved 5)" "$file" || fail "Don't Save changed the file"
echo "ok: Don't Save answered 1 and left the file; WM_ENDSESSION ended the program with 0"

# Nothing to save: the answer comes with no question (a question would
# hold the answer back until it was answered).
start
query
await "WM_QUERYENDSESSION without a change got no answer" ended "$sender"
answered 1
none_shown '^Strevane$' || fail "without a change a question came up"
end_session
echo "ok: without a change WM_QUERYENDSESSION was answered 1 at once"
