#!/bin/sh
# Renders strevane.svg to the PNG sizes the window and the desktop's icon
# theme use (sizes.txt, which the build reads too), and the Windows .ico (16,
# 32 and 48 in 256 colours). Run once
# after changing the picture and commit the results; the build itself needs
# only the committed files. Needs librsvg2-bin (rsvg-convert) and ImageMagick.
set -eu
cd "$(dirname "$0")"
read -r sizes <sizes.txt
for size in $sizes; do
    rsvg-convert --width "$size" --height "$size" --output "strevane-$size.png" strevane.svg
done
convert strevane-16.png strevane-32.png strevane-48.png -colors 256 strevane.ico
