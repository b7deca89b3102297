#!/bin/sh
# The real strevane.exe under Wine at a screen's dots an inch: its fifteen
# captions must carry as much ink as the same words drawn at that size by
# FreeType from the same font file. Letters that lose a column of pixels
# (as they did through GDI at 150 %) carry about half.
# Usage: text_under_wine_test.sh WINE64 STREVANE_EXE DPI SCREENSHOT
set -eu
wine64=$1
exe=$2
dpi=$3
screenshot=$4
font=/usr/share/wine/fonts/tahoma.ttf

# shellcheck source=window/x_display.sh
. "$(dirname "$0")/x_display.sh"
wine_display_test "$(dirname "$0")/../cmake/wine-env.sh"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

unset DISPLAY
new_prefix
# Wine takes the screen's dots an inch from the first, its fonts' from the
# other two.
for key in 'HKCU\Control Panel\Desktop' 'HKCU\Software\Wine\Fonts' \
    'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
    "$wine64" reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >"$work/reg.log" 2>&1 ||
        fail "reg add $key: $(cat "$work/reg.log")"
done
"$wineserver" -w || fail "Wine's server did not end"

start_display
scale=$(awk -v dpi="$dpi" 'BEGIN { print dpi / 96 }')
size=$(awk -v s="$scale" 'BEGIN { printf "%dx%d", 420 * s, 500 * s }')
"$wine64" explorer "/desktop=Strevane,$size" "$exe" >"$work/strevane.log" 2>&1 &
window "^Marbek's Strevane - 1\.0\$" >/dev/null ||
    fail "no window titled \"Marbek's Strevane - 1.0\""
desktop=$(window '^Strevane - Wine desktop$') || fail "no Wine desktop"

# The dialog font, Tahoma 8.25 points, as FreeType draws it at this size.
grey='#F5F5F5'
ink() {
    convert "$1" -colorspace Gray -fx "max(0, 0.9608 - u) / 0.9608" -format '%[fx:mean*w*h]' info:
}
expected=0
for caption in "Force Level" "Force Jump" "Force Speed" "Force Seeing" "Force Pull" \
    "Force Heal" "Force Persuasion" "Force Blinding" "Force Absorb" "Force Protection" \
    "Force Throw" "Force Grip" "Force Lightning" "Force Destruction" "Force Deadlysight"; do
    convert -background "$grey" -fill black -font "$font" -density "$dpi" -pointsize 8.25 \
        label:"$caption" "$work/caption.png" || fail "FreeType did not draw \"$caption\""
    expected=$(awk -v a="$expected" -v b="$(ink "$work/caption.png")" 'BEGIN { print a + b }')
done

# The ink of the captions in picture $1, as a share of FreeType's ($ratio);
# fails, saying why in $why, while the picture shows no captions' column.
# The window's own grey: the client area is the region of its picture in
# that colour below the menu bar, and ink is how much darker than it a pixel
# is.
measure() {
    box=$(convert "$1" -fill black +opaque "$grey" -fill white -opaque "$grey" -format '%@' info:) ||
        { why="no grey region in the screenshot"; return 1; }
    left=${box#*+}
    left=${left%+*}
    top=${box##*+}
    # The client area starts at the first of ten grey rows in a column left
    # of the captions (above it are the frame, the caption bar and the menu
    # bar).
    first=$(convert "$1" -crop "1x400+$((left + 2))+$top" +repage -depth 8 txt:- |
        awk -v grey="$grey" 'NR > 1 {
            split($1, at, "[,:]")
            if ($3 == grey) { if (++run == 10) { print at[2] - 9; exit } } else run = 0
        }')
    [ -n "$first" ] || { why="no client area in the picture"; return 1; }
    top=$((top + first))
    # The captions' column at 100 %: from 4 pixels in, 113 wide, 361 high
    # (the fifteen rows), left of the sliders.
    geometry=$(awk -v s="$scale" -v x="$left" -v y="$top" \
        'BEGIN { printf "%dx%d+%d+%d", 113 * s, 361 * s, x + 4 * s, y + 4 * s }')
    convert "$1" -crop "$geometry" +repage "$work/captions.png" ||
        { why="no captions' column at $geometry"; return 1; }
    drawn=$(ink "$work/captions.png") || { why="no ink measured in the captions"; return 1; }
    ratio=$(awk -v a="$drawn" -v b="$expected" 'BEGIN { printf "%.3f", a / b }')
    why="the captions carry $ratio of the ink they should: letters are lost or smeared"
    awk -v r="$ratio" 'BEGIN { exit !(r >= 0.9 && r <= 1.1) }'
}

# Pictures of the window until its captions carry the ink they should, or
# the longest wait has passed: it may still be drawing itself when it shows.
why="no screenshot"
measured() {
    import -window "$desktop" "$screenshot" 2>/dev/null && measure "$screenshot"
}
within measured || fail "$why"
echo "captions at $dpi dpi: ink $drawn of $expected drawn by FreeType ($ratio)"
