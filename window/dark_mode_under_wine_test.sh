#!/bin/sh
# The real strevane.exe under Wine follows Windows' apps setting: with apps
# set to dark (AppsUseLightTheme 0, the value Windows' Settings write) the
# window is dark and its captions, ticks and handles are drawn light; with
# apps set to light it is light. Only the registry value differs between
# the two runs.
# Usage: dark_mode_under_wine_test.sh WINE64 STREVANE_EXE SCREENSHOT
set -eu
wine64=$1
exe=$2
screenshot=$3

# shellcheck source=window/x_display.sh
. "$(dirname "$0")/x_display.sh"
wine_display_test "$(dirname "$0")/../cmake/wine-env.sh"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

unset DISPLAY
new_prefix
start_display

# The grey of the window's middle (the captions, sliders and their ticks),
# 0 black to 1 white: its commonest grey, and the share of it, in thousandths,
# that is drawn lighter than 60 %.
background() {
    convert "$1" -crop 200x300+110+100 +repage -colorspace Gray -format '%c' histogram:info:- |
        sort -rn | head -n 1 | sed 's/.*gray(\([0-9.]*\)).*/\1/; s/.*(\([0-9]*\),.*/\1/'
}
light_ink() {
    convert "$1" -crop 200x300+110+100 +repage -colorspace Gray -threshold 60% \
        -format '%[fx:int(mean * 1000)]' info:
}
# Whether picture $1 shows the dark window, its text and ticks light; and
# whether it shows the light window. The captions, ticks and handles' edges
# carry about 17/1000 light ink at 100 %; drawn dark on the dark ground they
# would leave next to none.
drawn_dark() {
    dark=$(background "$1") && ink=$(light_ink "$1") && [ "$dark" -lt 64 ] && [ "$ink" -ge 8 ]
}
drawn_light() {
    light=$(background "$1") && [ "$light" -gt 200 ]
}

# Whether a picture of the Wine desktop, taken as $2, is drawn as $1 says.
drawn_as() {
    import -window "$desktop" "$2" 2>/dev/null && "$1" "$2"
}

# Shows the program with AppsUseLightTheme $1 and takes its picture, $2,
# until the window is drawn as $3 (drawn_dark or drawn_light) says or the
# longest wait has passed: it may still be drawing itself when it shows.
show() {
    "$wine64" reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize' \
        /v AppsUseLightTheme /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    "$wine64" explorer /desktop=Strevane,420x500 "$exe" >"$work/strevane.log" 2>&1 &
    window "^Marbek's Strevane - 1\\.0\$" >/dev/null ||
        fail "no window titled \"Marbek's Strevane - 1.0\""
    desktop=$(window '^Strevane - Wine desktop$') || fail "no Wine desktop"
    within drawn_as "$3" "$2" || true
    [ -s "$2" ] || fail "no screenshot"
    "$wineserver" -k
    "$wineserver" -w
}

dark='' ink='' light=''
show 0 "$screenshot" drawn_dark
show 1 "$work/light.png" drawn_light
echo "apps dark: background grey $dark of 255, $ink/1000 light ink; apps light: background $light"
[ "${dark:-255}" -lt 64 ] || fail "with Windows' apps set to dark, the window is not dark (grey $dark)"
[ "${ink:-0}" -ge 8 ] || fail "on the dark window too little is drawn light ($ink/1000): text and ticks are lost"
[ "${light:-0}" -gt 200 ] || fail "with Windows' apps set to light, the window is not light (grey $light)"
