#!/bin/sh
# Renders the 32 x 32 icon in 256 colours (PNG and Windows .ico) from
# strevane.svg. Run once after changing the picture and commit the results;
# the build itself needs only the committed files. Needs ImageMagick and,
# for its SVG reader, librsvg2-bin (rsvg-convert).
set -eu
cd "$(dirname "$0")"
convert -background none -density 96 strevane.svg -resize 32x32 -colors 256 PNG8:strevane-32.png
convert strevane-32.png -colors 256 strevane.ico
