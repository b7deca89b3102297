#!/bin/sh
# The real strevane.exe under Wine, driven from the keyboard as a user would:
# in a fresh prefix whose registry names the game's folder, the open dialog
# must start in its Player folder (only there does the bare name kyle.mpc
# open), the file must load and, with Force1 moved one step, save; and Wine's
# own session's end, with nothing left to save, ends it without asking
# (session_end_under_wine_test.sh asks with a change not saved).
# Usage: strevane_under_wine_test.sh WINE64 STREVANE_EXE KYLE_MPC SCREENSHOT CLASS_PROBE_EXE
set -eu
wine64=$1
exe=$2
fixture=$3
screenshot=$4
class_probe=$5

# shellcheck source=window/x_display.sh
. "$(dirname "$0")/x_display.sh"
wine_display_test "$(dirname "$0")/../cmake/wine-env.sh"
fail() {
    echo "FAIL: $*" >&2
    [ ! -s "$work/strevane.log" ] || sed 's/^/strevane: /' "$work/strevane.log" >&2
    [ -z "${DISPLAY:-}" ] || import -window root "$screenshot.failed.png" 2>/dev/null || true
    exit 1
}

# Wine hands the keys that reach its desktop to the window active in it.
focus() {
    xdotool windowfocus --sync "$desktop" 2>/dev/null || true
}
# Keys for the active window, which Wine's desktop passes on to it.
desktop_keys() {
    focus
    xdotool key --delay 50 "$@"
}

unset DISPLAY
new_prefix
"$wine64" reg add "HKLM\Software\LucasArts Entertainment Company\JediKnight\v1.0" \
    /v "Install Path" /t REG_SZ /d 'C:\Games\Jedi Knight' /reg:32 /f >/dev/null
player="$WINEPREFIX/drive_c/Games/Jedi Knight/Player"
mkdir -p "$player"
cp "$fixture" "$player/kyle.mpc"
# What the user's side of the prefix holds before the program runs.
snapshot() {
    "$wine64" reg export 'HKCU\Software' "$work/$1.reg" /y >/dev/null 2>&1
    # One key a block; Windows' file dialog keeps its recent places under
    # Explorer\ComDlg32 and makes Explorer\Advanced (empty) when it reads
    # the view's settings, and Wine's own desktop keeps its state under Wine.
    iconv -f UTF-16LE -t UTF-8 "$work/$1.reg" | tr -d '\r' |
        awk '/^\[/ { key = $0 } key !~ /Explorer\\(ComDlg32|Advanced)|Software\\Wine/ { print }' >"$work/$1.keys"
    (cd "$WINEPREFIX/drive_c/users" && find . | sort) >"$work/$1.files"
}
snapshot before
# Windows made while the display-less set-up's server lives would go nowhere.
"$wineserver" -w

start_display

# In a Wine desktop of its own, which draws the windows' frames and keeps
# their focus as Windows does, with no window manager needed.
"$wine64" explorer /desktop=Strevane,420x500 "$exe" >"$work/strevane.log" 2>&1 &
window "^Marbek's Strevane - 1\.0\$" >/dev/null ||
    fail "no window titled \"Marbek's Strevane - 1.0\""
desktop=$(window '^Strevane - Wine desktop$') || fail "no Wine desktop"
# Wine takes keys into its desktop only with the pointer over its windows,
# which open in the middle.
xdotool mousemove --window "$desktop" 210 250

# Open MPC File has the focus when the window opens.
desktop_keys space
window '^Open Jedi Knight MPC File$' >/dev/null || fail "Open MPC File showed no dialog"
# Windows' own dialog, not Qt's: asked of Wine from the same desktop.
"$wine64" explorer /desktop=Strevane,420x500 "$class_probe" 'Open Jedi Knight MPC File' \
    "Z:$work/dialog-class" >/dev/null 2>&1 &
await "the dialog's window class could not be read" test -s "$work/dialog-class"
[ "$(cat "$work/dialog-class")" = "#32770" ] ||
    fail "the open dialog is not Windows' own (window class '$(cat "$work/dialog-class")')"
import -window "$desktop" "${screenshot%.png}-dialog.png" || fail "no screenshot of the dialog"
focus
xdotool type --delay 30 kyle.mpc
# The Open button by its key, which the name field's completion list (when
# it has come up) does not take as it may take a Return.
desktop_keys alt+o
window '^Strevane$' >/dev/null ||
    fail "kyle.mpc did not open: the dialog did not start in the game's Player folder"

# The line-21 message; then Force1 one step up, and Save (Tab 15 times on).
desktop_keys Return
gone '^Strevane$' "the line-21 message did not close"
desktop_keys Tab Right
window "^Marbek's Strevane - 1\.0\*\$" >/dev/null || fail "the title shows no unsaved change"
import -window "$desktop" "$screenshot" || fail "no screenshot"
desktop_keys Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab space

# The file as the editor writes it: Force1 at 5, every other level as loaded.
until_same "$(kyle_saved 5)" "$player/kyle.mpc" "the saved file is not the expected one"

# Quit, then nothing new under HKEY_CURRENT_USER\Software but the file
# dialog's recent places, and no new file in the users' folders.
desktop_keys ctrl+q
gone "^Marbek's Strevane" "Ctrl+Q did not end the program"
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w
shown=$DISPLAY
unset DISPLAY
snapshot after
diff "$work/before.keys" "$work/after.keys" >&2 || fail "the program wrote to the registry"
diff "$work/before.files" "$work/after.files" >&2 || fail "the program left files in the prefix"

# Wine's session's end with nothing to save: the program ends without
# asking, and the file stays as it was saved.
DISPLAY=$shown
export DISPLAY
"$wine64" explorer /desktop=Strevane,420x500 "$exe" 'C:\Games\Jedi Knight\Player\kyle.mpc' \
    >"$work/strevane.log" 2>&1 &
window '^Strevane$' >/dev/null || fail "kyle.mpc named on the command line did not open"
desktop=$(window '^Strevane - Wine desktop$') || fail "no Wine desktop"
xdotool mousemove --window "$desktop" 210 250
desktop_keys Return
gone '^Strevane$' "the line-21 message did not close"
# Sent to the windows of the desktop the program is in.
"$wine64" explorer /desktop=Strevane,420x500 wineboot --end-session >/dev/null 2>&1 || true
gone "^Marbek's Strevane" "the session's end did not end the program"
cmp -s "$(kyle_saved 5)" "$player/kyle.mpc" || fail "the session's end changed the file"
echo "ok: the dialog started in Player, kyle.mpc opened and saved with Force1 at 5; no registry key or file was left; the session's end with nothing to save ended the program without a question"
