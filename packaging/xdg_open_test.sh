#!/bin/sh
# `xdg-open FILE` with no desktop set (openbox, i3, sway...), in a real X
# display: installed as the package installs it (its MIME type in one
# database with the system's, its desktop entry), in private XDG folders,
# xdg-open must start this build's strevane with the file, and the file
# must open (its line-21 message shows over the window).
# Usage: xdg_open_test.sh CMAKE BUILD STREVANE KYLE_MPC
set -eu
cmake=$1
build=$2
strevane=$3
fixture=$4

for tool in xdg-open update-mime-database update-desktop-database Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 0; }
done
# Outside the big desktops xdg-mime learns a file's type from File::MimeInfo;
# without it, `file` calls a character file text/plain and nothing opens it.
perl -MFile::MimeInfo -e1 2>/dev/null ||
    { echo "SKIPPED: File::MimeInfo (libfile-mimeinfo-perl) is not installed"; exit 0; }

work=$(mktemp -d "${TMPDIR:-/tmp}/strevane-xdg-open.XXXXXX")
# shellcheck source=window/x_display.sh
. "$(dirname "$0")/../window/x_display.sh"
opener=
editor=
finish() {
    [ -z "$editor" ] || kill "$editor" 2>/dev/null || true
    [ -z "$opener" ] || kill "$opener" 2>/dev/null || true
    stop_display
    rm -rf "$work"
}
trap finish EXIT
fail() {
    echo "FAIL: $*" >&2
    [ ! -s "$work/log" ] || sed 's/^/xdg-open: /' "$work/log" >&2
    exit 1
}

"$cmake" --install "$build" --prefix "$work/usr" >/dev/null
share=$work/usr/share
cp /usr/share/mime/packages/*.xml "$share/mime/packages/"
update-mime-database "$share/mime"
update-desktop-database "$share/applications"
# This build's program, found on PATH as the desktop entry names it.
mkdir "$work/bin" "$work/files"
mkdir -m 700 "$work/runtime"
ln -s "$strevane" "$work/bin/strevane"
program=$(readlink -f "$strevane")

start_display
cp "$fixture" "$work/files/kyle.mpc"
cp "$fixture" "$work/files/KYLE.MPC"
cp "$fixture" "$work/files/kyle"
sed '1s/^version 1/VERSION 1/' "$fixture" >"$work/files/capitals.mpc"
sed '1s/^version 1/Version 1.5/' "$fixture" >"$work/files/mixed"

# Should the type not be found, xdg-open falls back to a web browser:
# BROWSER=false keeps a failing run from starting one. No session bus: with
# none named, GLib's tools would start one of their own (dbus-launch).
for name in kyle.mpc KYLE.MPC kyle capitals.mpc mixed; do
    file=$work/files/$name
    env -i PATH="$work/bin:/usr/bin:/bin" HOME="$work/home" LC_ALL=C.UTF-8 \
        XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config" \
        XDG_CACHE_HOME="$work/home/.cache" XDG_CONFIG_DIRS="$work/etc/xdg" \
        XDG_RUNTIME_DIR="$work/runtime" DBUS_SESSION_BUS_ADDRESS=disabled: \
        XDG_DATA_DIRS="$share" DISPLAY="$DISPLAY" BROWSER=false \
        xdg-open "$file" >"$work/log" 2>&1 &
    opener=$!
    id=$(window "^Marbek's Strevane - 1\.0\$") || fail "$name: no editor window"
    editor=$(xdotool getwindowpid "$id")
    [ "$(readlink -f "/proc/$editor/exe")" = "$program" ] ||
        fail "$name: the window is $(readlink -f "/proc/$editor/exe"), not $program"
    [ "$(tr '\0' '\n' <"/proc/$editor/cmdline" | tail -n 1)" = "$file" ] ||
        fail "$name: strevane got $(tr '\0' ' ' <"/proc/$editor/cmdline")"
    window "^Strevane\$" >/dev/null || fail "$name: the file did not open"
    kill "$editor"
    wait "$opener" 2>/dev/null || true
    editor=
    opener=
    echo "ok: xdg-open $name started $program with it"
done
