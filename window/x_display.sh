# shellcheck shell=sh disable=SC2154 # $work: the sourcing script's, or wine_display_test's
# Shell functions for the tests that drive a program in a real X display,
# sourced by them: a home folder of their own, a Wine prefix of their own for
# a Windows program, a private Xvfb, waiting for a window by its title, and
# the file a save of the test's kyle.mpc writes. The sourcing script sets
# $work (a scratch folder), or has wine_display_test make it, and stops the
# display when it ends.

xvfb=

# For a test of the Linux program: when the test ends, the program (its pid
# in $editor, once started) is ended, the display stopped and $work removed.
editor=
end_editor_test() {
    [ -z "$editor" ] || kill "$editor" 2>/dev/null || true
    stop_display
    rm -rf "$work"
}
editor_test() {
    trap end_editor_test EXIT
}

# For a test of a Windows program under Wine: $work, a scratch folder named
# after the test, with the test's own prefix in it; Wine's environment (the
# wine-env.sh named by $1, which needs $wine64); a home folder of the test's
# own; and, when the test ends, the prefix's server and the display stopped
# and $work removed.
wine_display_test() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/strevane-$(basename "$0" .sh).XXXXXX")
    prefix="$work/prefix"
    # shellcheck source=cmake/wine-env.sh
    . "$1"
    unset WAYLAND_DISPLAY
    own_home
    trap end_wine_display_test EXIT
}
end_wine_display_test() {
    "$wineserver" -k 2>/dev/null || true
    stop_display
    rm -rf "$work"
}

# Fails the test with a reason, and the program's output ($work/log) after
# it; a test with more to show defines its own.
fail() {
    echo "FAIL: $*" >&2
    [ ! -s "$work/log" ] || sed 's/^/strevane: /' "$work/log" >&2
    exit 1
}

# A home folder of the test's own, in $work: what the program or Wine keeps
# there (Qt's and fontconfig's caches, say) never reaches the user's.
own_home() {
    mkdir -p "$work/home"
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
        XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache" \
        XDG_STATE_HOME="$work/home/.local/state"
    # Where none is set, Qt would make its own in the system's temporary folder.
    if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
        mkdir -m 700 "$work/runtime"
        export XDG_RUNTIME_DIR="$work/runtime"
    fi
}

# Starts Xvfb on a free display and points DISPLAY at it.
start_display() {
    # -noreset: the server would start afresh, and refuse connections for a
    # moment, each time its last client left.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
    xvfb=$!
    n=0
    until [ -s "$work/display" ]; do
        [ "$n" -lt 100 ] || fail "Xvfb did not start"
        sleep 0.1
        n=$((n + 1))
    done
    DISPLAY=":$(cat "$work/display")"
    export DISPLAY
}

stop_display() {
    [ -z "$xvfb" ] || { kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null; } || true
}

# The id of the shown window whose title matches the pattern $1, once it
# shows, within $2 tenths of a second.
window() {
    n=0
    while [ "$n" -lt "$2" ]; do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
        n=$((n + 1))
    done
    return 1
}

# The id of the shown window whose whole title matches the pattern $1, once
# it shows, within $2 tenths of a second.
shows() {
    window "^$1\$" "$2"
}

# Types the keys $2... into the window whose id is $1.
keys() {
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    shift
    xdotool key --delay 40 "$@"
}

# Waits up to five seconds until no shown window's title matches the pattern
# $1; else fails with $2.
gone() {
    n=0
    while xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do
        [ "$n" -lt 50 ] || fail "$2"
        sleep 0.1
        n=$((n + 1))
    done
}

# The file that holds what the editor writes for the test's kyle.mpc with
# Force1 at $1 (0 or 5) and every other level as loaded, for a test in
# window/.
kyle_saved() {
    echo "$(dirname "$0")/../charfile/testdata/kyle-saved-force1-$1.mpc"
}

# Waits up to ten seconds for file $2 to hold exactly what file $1 holds;
# else shows the difference and fails with $3.
until_same() {
    n=0
    until cmp -s "$1" "$2"; do
        if [ "$n" -ge 100 ]; then
            diff "$1" "$2" >&2 || true
            fail "$3"
        fi
        sleep 0.1
        n=$((n + 1))
    done
}
