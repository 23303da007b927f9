#!/usr/bin/env bash
# Renders the icon's PNG sizes from pixtarel.svg. Run it after editing the SVG
# and commit the PNGs: the build only copies them. Needs ImageMagick with its
# SVG coder (Debian: imagemagick, libmagickcore-6.q16-6-extra).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "${size}x${size}"
    # The SVG is 32 units wide, one unit to a pixel at 96 dots per inch: so
    # 96 * size / 32 draws it at the wanted size with no resampling after.
    convert -background none -density "$(( 3 * size ))" pixtarel.svg \
        -resize "${size}x${size}!" -strip -define png:exclude-chunks=date,time \
        "PNG32:${size}x${size}/pixtarel.png"
done
# The window's own icon is the largest render.
cp 256x256/pixtarel.png ../../resources/pixtarel.png
