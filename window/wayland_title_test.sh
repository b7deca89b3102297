#!/bin/sh
# Runs wayland_title_test in a private headless Weston, the reference Wayland
# compositor, with Qt's own title bars (which Weston leaves to each program).
# Usage: wayland_title_test.sh WAYLAND_TITLE_TEST [GTEST OPTIONS]
set -eu
work=$(mktemp -d "${TMPDIR:-/tmp}/strevane-wayland.XXXXXX")
weston=
trap '[ -z "$weston" ] || kill "$weston" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
mkdir "$work/home"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache" \
    XDG_STATE_HOME="$work/home/.local/state" XDG_RUNTIME_DIR="$work/runtime"
unset DISPLAY QT_QPA_PLATFORMTHEME QT_WAYLAND_DISABLE_WINDOWDECORATION XDG_CURRENT_DESKTOP
# The desktop and each box show at once, and a box that closes goes at once:
# a picture that the test takes shows them whole or not at all.
printf '[shell]\nstartup-animation=none\nclose-animation=none\n' >"$work/weston.ini"
# --debug lets weston-screenshooter photograph the screen.
weston --config="$work/weston.ini" --backend=headless-backend.so --use-pixman \
    --width=1024 --height=768 --socket=strevane-test --idle-time=0 --debug \
    >"$work/weston.log" 2>&1 &
weston=$!
# Within a minute, as every wait of the tests in a display.
n=0
until [ -S "$work/runtime/strevane-test" ]; do
    if [ "$n" -ge 600 ]; then
        cat "$work/weston.log" >&2
        echo "FAIL: weston did not start" >&2
        exit 1
    fi
    sleep 0.1
    n=$((n + 1))
done
export WAYLAND_DISPLAY=strevane-test QT_QPA_PLATFORM=wayland QT_WAYLAND_DECORATION=bradient
# Qt's Wayland plugin leaves a few of libwayland's objects for the process's
# end; a sanitizer build's leak check would count them.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "$@"
