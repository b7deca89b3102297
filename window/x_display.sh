# shellcheck shell=sh disable=SC2154 # $work: the sourcing script's, or wine_display_test's
# Shell functions for the tests that drive a program in a real X display,
# sourced by them: a home folder of their own, a Wine prefix of their own for
# a Windows program, a private Xvfb, waiting for a window by its title, for
# a menu, for a file or for any other state, and the file a save of the
# test's kyle.mpc writes. The sourcing script sets $work (a scratch folder),
# or has wine_display_test make it, and stops the display when it ends.
#
# Every wait is for a state, and each step of a test waits for the state it
# needs before it acts: a key goes to a window only once the window that
# takes it shows, and keys are never sent across a change of state (a read,
# a box, a menu opening). A wait that is not met fails the test only after
# a minute, enough for a machine ten times slower than a loaded one.

xvfb=
# The longest wait, in seconds.
bound=60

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
    end_prefix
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
# there (Qt's and fontconfig's caches, say) never reaches the user's. No
# session bus: a program that looked for one would start its own
# (dbus-launch), which would outlive the test.
own_home() {
    mkdir -p "$work/home"
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
        XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache" \
        XDG_STATE_HOME="$work/home/.local/state" DBUS_SESSION_BUS_ADDRESS=disabled:
    # Where none is set, Qt would make its own in the system's temporary folder.
    if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
        mkdir -m 700 "$work/runtime"
        export XDG_RUNTIME_DIR="$work/runtime"
    fi
}

# Runs the command $@ every tenth of a second until it succeeds, and then
# succeeds; fails once the longest wait has passed.
within() {
    end=$(($(date +%s) + bound))
    until "$@"; do
        [ "$(date +%s)" -lt "$end" ] || return 1
        sleep 0.1
    done
}

# The same, but failing the test with $1 (the command is $2...).
await() {
    what=$1
    shift
    within "$@" || fail "$what"
}

# Starts Xvfb on a free display and points DISPLAY at it.
start_display() {
    # -noreset: the server would start afresh, and refuse connections for a
    # moment, each time its last client left.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
    xvfb=$!
    await "Xvfb did not start" test -s "$work/display"
    DISPLAY=":$(cat "$work/display")"
    export DISPLAY
}

stop_display() {
    [ -z "$xvfb" ] || { kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null; } || true
}

# The id of a shown window whose title matches the pattern $1, now; fails
# when there is none. (A search by name does not see Qt's menus.)
shown() {
    xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 | grep .
}

# The id of a shown window whose title matches the pattern $1, once one
# shows; fails when none has shown within the longest wait.
window() {
    within shown "$1"
}

# The same, for a window whose whole title matches the pattern $1.
shows() {
    window "^$1\$"
}

# The id of a popup menu that shows, now; fails when there is none. A
# menu's title is not one that a search by name sees.
shown_menu() {
    for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
        if xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '_NET_WM_WINDOW_TYPE_[A-Z]*_MENU'; then
            echo "$id"
            return 0
        fi
    done
    return 1
}

# The id of a popup menu that shows, once one does; fails when none has
# shown within the longest wait.
menu() {
    within shown_menu
}

# Types the keys $2... into the window whose id is $1, once it has the
# focus.
keys() {
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    shift
    xdotool key --delay 40 "$@"
}

# Whether no shown window has a title that matches the pattern $1.
none_shown() {
    ! shown "$1" >/dev/null
}

# Waits until no shown window has a title that matches the pattern $1; else
# fails with $2.
gone() {
    await "$2" none_shown "$1"
}

# The file that holds what the editor writes for the test's kyle.mpc with
# Force1 at $1 (0 or 5) and every other level as loaded, for a test in
# window/.
kyle_saved() {
    echo "$(dirname "$0")/../charfile/testdata/kyle-saved-force1-$1.mpc"
}

# Waits for file $2 to hold exactly what file $1 holds; else shows the
# difference and fails with $3.
until_same() {
    if ! within cmp -s "$1" "$2"; then
        diff "$1" "$2" >&2 || true
        fail "$3"
    fi
}
