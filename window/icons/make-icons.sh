#!/bin/sh
# Renders strevane.svg to the PNG sizes the window and the desktop's icon
# theme use (sizes.txt, which the build reads too), and the Windows .ico: 16, 20, 24, 32, 40, 48, 64 and 256 pixels
# (the sizes Explorer and the taskbar ask for at 100 to 200 per cent), all in
# 32-bit colour with alpha, the 256 one stored as PNG. Run once after changing
# the picture and commit the results; the build itself needs only the
# committed files. Needs librsvg2-bin (rsvg-convert) and ImageMagick.
set -eu
cd "$(dirname "$0")"
read -r sizes <sizes.txt
for size in $sizes; do
    rsvg-convert --width "$size" --height "$size" --output "strevane-$size.png" strevane.svg
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
ico_images=
for size in 16 20 24 32 40 48 64 256; do
    image="$scratch/$size.png"
    rsvg-convert --width "$size" --height "$size" --output "$image" strevane.svg
    ico_images="$ico_images $image"
done
# shellcheck disable=SC2086 # one argument a size
convert $ico_images -alpha on -type TrueColorAlpha strevane.ico
