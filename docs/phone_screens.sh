#!/bin/sh
# Retakes docs/phone_iphone_se.jpg and docs/phone_pixel7.jpg: every screen of the layout tour
# (tests/web/scripts/layout_tour.tvs) in a window standing in for the phone held sideways (the
# screen.* settings), then one sheet per phone. Needs a built torvaline-window and ImageMagick.
#   docs/phone_screens.sh [BUILD_DIR]   (default build/release)
set -eu
cd "$(dirname "$0")/.."
bin=${1:-build/release}/torvaline-window
command -v montage >/dev/null || { echo "phone_screens: needs ImageMagick (apt-get install imagemagick)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
order="daily-reward daily-reward-received main-menu game-mode map-select credits settings garage garage-locked customize palette loading driving pause game-over"
for phone in iphone_se:1334:750:2:667x375 pixel7:2265:945:2.625:863x360; do
    IFS=: read -r name w h ratio tile <<EOT
$phone
EOT
    mkdir -p "$work/$name"
    # Each screen's report becomes a picture of it.
    awk -v dir="$work/$name" '/^echo screen /{n=$3; print; next} /^list controls/{print "screenshot " dir "/" n ".png"; next} /^list texts/{next} {print}' \
        tests/web/scripts/layout_tour.tvs > "$work/$name.tvs"
    SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=dummy "$bin" --profile "$work/profile-$name" \
        --set net.probeUrl=http://127.0.0.1:9/ --set promotion.checkUrl=http://127.0.0.1:9/check \
        --set promotion.linkUrl=http://127.0.0.1:9/link --set promotion.imageUrl=http://127.0.0.1:9/image \
        --now 2026-12-23T10:00:00 --locale en_US --set screen.width="$w" --set screen.height="$h" \
        --set screen.pixelRatio="$ratio" --set 'driving.driftRunSeconds=[12,12,12]' --script "$work/$name.tvs" >/dev/null
    files=""
    for s in $order; do files="$files $work/$name/$s.png"; done
    # shellcheck disable=SC2086
    montage $files -tile 3x -geometry "$tile+4+4" -background '#202020' "$work/$name-sheet.png"
    convert "$work/$name-sheet.png" -resize 1600x -quality 82 "docs/phone_$name.jpg"
    echo "docs/phone_$name.jpg"
done
