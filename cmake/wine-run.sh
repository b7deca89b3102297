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
        end_prefix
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
        status=0
        run_wine "$@" || status=$?
        [ "$status" -eq 0 ] || echo "wine-run: $1 ended with status $status" >&2
        exit "$status"
        ;;
esac
