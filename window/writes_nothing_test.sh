#!/bin/sh
# The real program in a real X display, with its home, configuration, data,
# cache, state and runtime folders all empty: it opens a character file
# through the open dialog, saves it, shows the About box, opens the web page
# (a stand-in xdg-open) and quits; afterwards every one of those folders must
# still be empty, and no file may have been made or written anywhere but the
# character file's own folder (strace sees every such call). It starts with
# Qt's -display instead of DISPLAY, and with -style, -reverse and -session.
# Usage: writes_nothing_test.sh STREVANE KYLE_MPC
set -eu
strevane=$1
fixture=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/strevane-writes-nothing.XXXXXX")
# shellcheck source=window/x_display.sh
. "$(dirname "$0")/x_display.sh"
editor_test

watched="home config data cache state runtime"
for folder in $watched; do
    mkdir -p "$work/$folder"
done
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/runtime"
# Bare X: no desktop, so no platform theme and Qt's own dialog, and no
# session bus.
export DBUS_SESSION_BUS_ADDRESS=disabled:
unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP DESKTOP_SESSION QT_QPA_PLATFORMTHEME \
    QT_QPA_PLATFORM SESSION_MANAGER WINEPREFIX

mkdir -p "$work/bin" "$work/game"
cat >"$work/bin/xdg-open" <<'OPENER'
#!/bin/sh
echo "$@" >"$XDG_OPEN_RECORD"
OPENER
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH" XDG_OPEN_RECORD="$work/xdg-open.called"
cp "$fixture" "$work/game/kyle.mpc"

start_display
display=$DISPLAY
unset DISPLAY
# Every call that could make or change a file, from the program and anything
# it starts: a log a thread (-ff), so that no call is split by another's. (A
# sanitizer build's leak check cannot run under a tracer.)
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" strace -f -ff -qq -o "$work/calls" \
    -e trace=open,openat,creat,mkdir,mkdirat,rename,renameat,renameat2,link,linkat,symlink,symlinkat,unlink,unlinkat,truncate,chmod,fchmodat \
    "$strevane" -display "$display" -style fusion -reverse -session 1a2b3c4d >"$work/log" 2>&1 &
editor=$!
export DISPLAY="$display"
form=$(shows "Marbek's Strevane - 1\.0") || fail "no editor window"

keys "$form" ctrl+o
dialog=$(shows 'Open Jedi Knight MPC File') || fail "Ctrl+O showed no open dialog"
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool type --delay 20 "$work/game/kyle.mpc"
keys "$dialog" Return
box=$(shows Strevane) || fail "kyle.mpc did not open"
keys "$box" Return
gone "^Strevane$" "\"Strevane\" did not close"

# Force1 one step: the title marks the change. Then Save, which holds the
# window's input until it has written; the title shows when it is back.
keys "$form" Tab Right
shows "Marbek's Strevane - 1\.0\*" >/dev/null || fail "Right moved no slider"
keys "$form" ctrl+s
shows "Marbek's Strevane - 1\.0" >/dev/null || fail "Ctrl+S saved nothing"
! cmp -s "$fixture" "$work/game/kyle.mpc" || fail "the save left the file as it was"

keys "$form" F1
box=$(shows Strevane) || fail "F1 showed no About box"
keys "$box" Return
gone "^Strevane$" "\"Strevane\" did not close"

# The File menu, then its Website item once the menu shows.
keys "$form" alt+f
menu >/dev/null || fail "Alt+F opened no menu"
xdotool key w
await "File > Website started no xdg-open" test -s "$XDG_OPEN_RECORD"

keys "$form" ctrl+q
status=0
wait "$editor" || status=$?
editor=
[ "$status" -eq 0 ] || fail "the program ended with status $status"

# One log, each line led by its thread's number.
for log in "$work"/calls.*; do
    sed "s/^/${log##*.} /" "$log"
done >"$work/calls"

# shellcheck disable=SC2086 # one word a folder
left=$(cd "$work" && find $watched -mindepth 1 | sort)
[ -z "$left" ] || fail "files were left behind: $left"
# Made or written: opened for writing or creation, made, renamed, linked,
# removed, changed. The save works in the character file's folder, also
# through a handle on it, where it names its new file by that file's own
# handle; the stand-in xdg-open writes its record; /dev/null and the terminal
# are no files.
folder_fds=$(sed -nE "s|^[0-9]+ openat\(AT_FDCWD, \"$work/game\", .*O_DIRECTORY.*\) = ([0-9]+)\$|\1|p" \
    "$work/calls" | sort -u | tr '\n' '|')
written=$(grep -E 'O_WRONLY|O_RDWR|O_CREAT|O_TMPFILE|(mkdir|rename|link|unlink|truncate|chmod)[a-z0-9]*\(' \
    "$work/calls" | grep -v ' = -1 ' |
    grep -vE "\"($work/game/[^\"]*|$XDG_OPEN_RECORD|/dev/null|/dev/tty|/dev/pts/[0-9]+)\"" |
    grep -vE "^[0-9]+ [a-z0-9]+\((${folder_fds}AT_FDCWD, \"/proc/self/fd/[0-9]+\", |[0-9]+, \"\", )?(${folder_fds%|}), " || true)
[ -z "$written" ] || fail "files were written outside the character file's folder:
$written"
echo "ok: open, save, About, Website and quit left every folder empty and wrote only in $work/game"
