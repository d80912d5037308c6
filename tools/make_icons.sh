#!/bin/sh
# Draws the game's icon in every hicolor size from its one drawing, packaging/icons/torvaline.svg,
# into packaging/icons/<size>x<size>/torvaline.png (committed, so building needs no drawing tool).
# Needs rsvg-convert (Debian package librsvg2-bin).
set -eu
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null 2>&1 || { echo "make_icons: rsvg-convert is missing (apt-get install librsvg2-bin)" >&2; exit 1; }
for size in 16 24 32 48 64 128 256 512; do
  mkdir -p "packaging/icons/${size}x${size}"
  rsvg-convert -w "$size" -h "$size" packaging/icons/torvaline.svg -o "packaging/icons/${size}x${size}/torvaline.png"
done
echo "make_icons: packaging/icons/*/torvaline.png written"
