#!/bin/sh
# The program with no display at all, from a folder whose name a shell must
# quote: it says so in one line, and the command that line names runs this
# very program without a display; where that command is not installed, the
# line names its package.
# Usage: no_display_test.sh STREVANE
set -eu
work=$(mktemp -d "${TMPDIR:-/tmp}/strevane-no-display.XXXXXX")
# shellcheck source=window/x_display.sh
. "$(dirname "$0")/x_display.sh"
trap 'rm -rf "$work"' EXIT
own_home
# xvfb-run keeps its authority file in a folder of TMPDIR.
export TMPDIR="$work"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

folder="$work/Jan's games"
mkdir "$folder"
cp "$1" "$folder/strevane"
status=0
"$folder/strevane" >"$work/out" 2>"$work/log" || status=$?
[ "$status" -eq 1 ] || fail "it ended with status $status, not 1"
[ ! -s "$work/out" ] || fail "it wrote to standard output: $(cat "$work/out")"
[ "$(wc -l <"$work/log")" -eq 1 ] || fail "it wrote more than one line"
command=$(sed -n 's/^strevane: no display to show the window on (.*; \(xvfb-run .*\) runs it without one)$/\1/p' "$work/log")
[ -n "$command" ] || fail "the line names no xvfb-run command"

# The command as a user pastes it: the program it starts is this one...
answer=$(sh -c "$command --version" 2>"$work/log") || fail "'$command --version' failed"
[ "$answer" = "$("$1" --version)" ] || fail "'$command --version' answered '$answer'"
# ...and there it runs until it is ended: it keeps SIGTERM from its first
# moment, and ends with status 0 only from its event loop, once its window
# has shown (with no display it would end by itself, with status 1).
sh -c "$command" >"$work/log" 2>&1 &
runner=$!
# The program's own process, once it keeps SIGTERM (the signal's bit in
# SigCgt).
keeps_term() {
    for pid in $(pgrep -x strevane); do
        [ "$(readlink "/proc/$pid/exe")" = "$folder/strevane" ] || continue
        caught=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$pid/status" 2>/dev/null)
        if [ $((0x${caught:-0} >> 14 & 1)) -eq 1 ]; then
            program=$pid
            return 0
        fi
    done
    kill -0 "$runner" 2>/dev/null || fail "'$command' ended by itself"
    return 1
}
await "'$command' started no strevane" keeps_term
kill -TERM "$program"
status=0
wait "$runner" || status=$?
[ "$status" -eq 0 ] || fail "'$command' ended with status $status at SIGTERM"

# Where xvfb-run is not installed, the line says where it comes from.
PATH="$work/empty" "$folder/strevane" 2>"$work/log" || true
grep -qF "; with the package xvfb installed, $command runs it without one)" "$work/log" ||
    fail "without xvfb-run the line does not name its package"
echo "ok: $command"
