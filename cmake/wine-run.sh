#!/bin/sh
# Runs a Windows program of the build under wine64 in the test run's prefix,
# headless, and gives back its exit status.
# Usage: wine-run.sh WINE64 PREFIX PROGRAM [ARGUMENT...]
# or:    wine-run.sh WINE64 PREFIX --new     (a fresh prefix and its server)
#        wine-run.sh WINE64 PREFIX --remove  (stops the server, removes it)
set -eu
wine64=$1
prefix=$2
shift 2

# shellcheck source=cmake/wine-env.sh
. "$(dirname "$0")/wine-env.sh"
# No window on any display.
unset DISPLAY WAYLAND_DISPLAY

case $1 in
    --new)
        new_prefix
        ;;
    --remove)
        "$wineserver" -k 2>/dev/null || true
        rm -rf "$prefix"
        ;;
    *)
        # ctest lists a program's tests before the fixture has made the
        # prefix, one program at a time; Wine would make it then, saying so
        # on ctest's output.
        [ -d "$prefix" ] || new_prefix
        # Not exec'd, so that a failure says which status it was even when
        # nothing else is said. A program left behind by a test's timeout
        # ends with the prefix's server.
        #
        # Wine's loader ends without a word, before the program has run,
        # when the wineserver it had to start ends with a status other than
        # 0 or 2 (ntdll's start_server: "if (status) exit(status); /* server
        # failed */"); the server's own start ends with status 1 on a signal
        # (its first handlers, and its parent's "_exit(1)" for a child that
        # died). Under load a test program met that now and then, about once
        # in a few hundred starts, most likely where a prefix's server ended
        # with its last program (Debian runs it with -p0) as the next one
        # started. Every test program writes to standard output before it
        # ends, so status 1 with nothing written is that start, and the
        # program is started again, twice at most.
        out=$(mktemp)
        ended=$(mktemp)
        tries=0
        while :; do
            { "$wine64" "$@" && echo 0 >"$ended" || echo $? >"$ended"; } | tee "$out"
            status=$(cat "$ended")
            if [ "$status" -ne 1 ] || [ -s "$out" ] || [ "$tries" -eq 2 ]; then
                break
            fi
            tries=$((tries + 1))
            echo "wine-run: Wine ended $1 before it ran (status 1, nothing written): starting it again" >&2
        done
        rm -f "$out" "$ended"
        [ "$status" -eq 0 ] || echo "wine-run: $1 ended with status $status" >&2
        exit "$status"
        ;;
esac
