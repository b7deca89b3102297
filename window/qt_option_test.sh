#!/bin/sh
# Runs the program with Qt's options, and no display at all, and ends it with
# SIGTERM as soon as it keeps that signal (from its first moment). It ends
# with status 0 only from its event loop, after its window has shown; had an
# option not reached Qt, it would have said there is no display (status 1),
# or Qt would have ended it. Its output and status are the program's.
# Usage: qt_option_test.sh STREVANE ARG...
set -u
"$@" &
program=$!
status_of() {
    sed -n "s/^$1:[[:space:]]*//p" "/proc/$program/status" 2>/dev/null
}
# SigCgt: the signals the program has handlers for, SIGTERM (15) the 15th bit.
while state=$(status_of State) && [ -n "$state" ] && [ "${state%% *}" != Z ]; do
    caught=$(status_of SigCgt)
    if [ $((0x${caught:-0} >> 14 & 1)) -eq 1 ]; then
        kill -TERM "$program"
        break
    fi
    sleep 0.01
done
wait "$program"
