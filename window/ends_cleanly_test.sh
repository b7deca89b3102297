#!/bin/sh
# The real program in a real X display, where nothing may end it by a
# signal: with its address space held to 512 MiB it refuses a file whose
# first line is 3 GiB long and a 1 GiB file read to its end, and saves a
# 640 MiB file with two hard links in place; SIGINT, SIGHUP and SIGTERM end
# it with status 0, during a long read too; a SIGTERM while a save writes
# (strace holds the write back) lets the save finish first; a file named
# relative to a folder that has been removed gets a message; and SIGHUP and
# SIGINT, ignored by whoever started the program (nohup, a shell's
# background job), stay ignored.
# Usage: ends_cleanly_test.sh STREVANE KYLE_MPC
set -eu
strevane=$1
fixture=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/strevane-ends-cleanly.XXXXXX")
# shellcheck source=window/x_display.sh
. "$(dirname "$0")/x_display.sh"
own_home
editor_test
# Sends signal $1 to the program and waits for it to end with status 0.
ended() {
    ! kill -0 "$editor" 2>/dev/null
}
ends_on() {
    kill -s "$1" "$editor"
    await "SIG$1 did not end the program" ended
    status=0
    wait "$editor" || status=$?
    editor=
    [ "$status" -eq 0 ] || fail "SIG$1 ended the program with status $status"
}
# Runs the command $@ in place of the subshell that "&" makes, with no
# signal ignored, as from a terminal: the background job of a shell without
# job control would have SIGINT ignored.
unignored() { exec env --default-signal=INT,HUP "$@"; }
# AddressSanitizer's shadow memory alone is larger than the limit: a
# sanitized build runs these without it.
limited() {
    if [ -n "${STREVANE_SANITIZED:-}" ]; then
        unignored "$strevane" "$@" >"$work/log" 2>&1 &
    else
        prlimit --as=$((512 << 20)) -- env --default-signal=INT,HUP "$strevane" "$@" \
            >"$work/log" 2>&1 &
    fi
    editor=$!
}

start_display
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY QT_QPA_PLATFORMTHEME WINEPREFIX
# Force1 set to 0, the other rows as kyle.mpc holds them.
expected=$(kyle_saved 0)

# A first line of 3 GiB with no line feed: refused, not read into memory.
truncate -s 3G "$work/one-line.mpc"
limited "$work/one-line.mpc"
form=$(shows "Marbek's Strevane - 1\.0") || fail "no editor window"
box=$(shows "INVALID FILE DETECTED!") || fail "a 3 GiB line got no message"
keys "$box" Return
ends_on INT

# 1 GiB of which the first bytes are a character file whose last row holds
# no level: read through to its end, and refused.
sed 's/^bin: 34 value: 0/bin: 34 value: x/' "$fixture" >"$work/huge.mpc"
truncate -s 1G "$work/huge.mpc"
limited "$work/huge.mpc"
form=$(shows "Marbek's Strevane - 1\.0") || fail "no editor window"
shows "INVALID FILE DETECTED!" >/dev/null || fail "a 1 GiB file got no message"
ends_on HUP

# A character file with a second hard link that has grown to 640 MiB since
# it was loaded is saved in place: all of it becomes one line of spaces, then
# the file is cut, with never more than the new bytes in memory.
cp "$fixture" "$work/linked.mpc"
ln "$work/linked.mpc" "$work/link.mpc"
limited "$work/linked.mpc"
form=$(shows "Marbek's Strevane - 1\.0") || fail "no editor window"
box=$(shows Strevane) || fail "kyle.mpc did not load"
keys "$box" Return
gone "^Strevane$" "\"Strevane\" did not close"
truncate -s 640M "$work/linked.mpc"
keys "$form" Tab Home ctrl+s
until_same "$expected" "$work/link.mpc" "the 640 MiB file was not saved in place"
kill -0 "$editor" || fail "the program ended during the save"
ends_on TERM
rm -f "$work/one-line.mpc" "$work/huge.mpc" "$work/linked.mpc" "$work/link.mpc"

# SIGTERM during a read that outlasts half a second: the read stops and the
# program ends; the file stays as it was.
cp "$fixture" "$work/long.mpc"
truncate -s 16G "$work/long.mpc"
unignored "$strevane" "$work/long.mpc" >"$work/log" 2>&1 &
editor=$!
shows "Strevane" >/dev/null || fail "no progress box during a 16 GiB read"
ends_on TERM
[ "$(stat -c %s "$work/long.mpc")" -eq $((16 << 30)) ] || fail "the read changed the file"
rm -f "$work/long.mpc"

# SIGTERM while a save writes: strace holds each write to a file back for
# two seconds, and the signal comes while the save's first one is held.
cp "$fixture" "$work/kyle.mpc"
# (A sanitizer build's leak check cannot run under a tracer.)
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" strace -f -qq -o "$work/writes" \
    -e trace=pwrite64 -e inject=pwrite64:delay_enter=2000000 \
    env --default-signal=INT,HUP "$strevane" "$work/kyle.mpc" >"$work/log" 2>&1 &
tracer=$!
form=$(shows "Marbek's Strevane - 1\.0") || fail "no editor window"
box=$(shows Strevane) || fail "kyle.mpc did not load"
keys "$box" Return
gone "^Strevane$" "\"Strevane\" did not close"
keys "$form" Tab Home ctrl+s
await "Ctrl+S began no write" grep -qs 'pwrite64(' "$work/writes"
kill -s TERM "$(pgrep -P "$tracer")"
status=0
wait "$tracer" || status=$?
[ "$status" -eq 0 ] || fail "SIGTERM during a save ended the program with status $status"
cmp -s "$expected" "$work/kyle.mpc" || fail "SIGTERM during a save kept the save from finishing"

# A file named relative to a current folder that has gone.
mkdir "$work/gone"
(cd "$work/gone" && rmdir "$work/gone" && exec env --default-signal=INT,HUP "$strevane" kyle.mpc) \
    >"$work/log" 2>&1 &
editor=$!
shows "INVALID FILE DETECTED!" >/dev/null || fail "a file in a removed folder got no message"
ends_on TERM

# SIGHUP and SIGINT ignored at the start, as nohup and a shell's background
# job leave them: still ignored once the window shows, so that HUP and INT
# leave the program running (the About box still comes up after them), and
# TERM still ends it.
# Whether the mask $2 (hexadecimal, as /proc shows it) holds signal $1.
has_bit() { [ $(((0x$2 >> ($1 - 1)) & 1)) -eq 1 ]; }
env --ignore-signal=INT,HUP "$strevane" >"$work/log" 2>&1 &
editor=$!
form=$(shows "Marbek's Strevane - 1\.0") || fail "no editor window"
ignored=$(sed -n 's/^SigIgn:[[:space:]]*//p' "/proc/$editor/status")
has_bit 1 "$ignored" || fail "SIGHUP, ignored at the start, is no longer ignored (SigIgn $ignored)"
has_bit 2 "$ignored" || fail "SIGINT, ignored at the start, is no longer ignored (SigIgn $ignored)"
kill -s HUP "$editor"
kill -s INT "$editor"
keys "$form" F1
shows Strevane >/dev/null || fail "after an ignored SIGHUP and SIGINT the About box did not come up"
kill -0 "$editor" || fail "an ignored SIGHUP or SIGINT ended the program"
ends_on TERM
echo "ok: a 3 GiB line, a 1 GiB file and a 640 MiB in-place save in 512 MiB; every signal ended the program with status 0, a save first; SIGHUP and SIGINT ignored at the start stay ignored"
