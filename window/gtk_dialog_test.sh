#!/bin/sh
# Runs gtk_dialog_test in a private X display with Qt's GTK platform theme,
# the way a GNOME or XFCE session asks for GTK's file dialog. GTK keeps its
# settings in memory and reaches no session bus, so that nothing it does can
# touch the user's own settings or files.
# Usage: gtk_dialog_test.sh GTK_DIALOG_TEST [GTEST OPTIONS]
set -eu
work=$(mktemp -d "${TMPDIR:-/tmp}/strevane-gtk-dialog.XXXXXX")
# shellcheck source=window/x_display.sh
. "$(dirname "$0")/x_display.sh"
trap 'stop_display; rm -rf "$work"' EXIT
own_home
# A session bus that is not there: unset, GLib would start one of its own
# (dbus-launch) that outlives the test.
export QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME=gtk3 \
    GSETTINGS_BACKEND=memory GIO_USE_VFS=local DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP
start_display
# GTK, GLib and fontconfig keep what they allocate until the process ends; a
# sanitizer build's leak check would count it.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "$@"
