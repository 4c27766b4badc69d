#!/bin/sh
# Makes the README's strip of stills from a capture that keeps one still per scene, shrunk and set side by side,
# and the web page's share card: the title's line cut out of a 1600x1200 capture's still, 1200x630 as chat apps show
# a link's card.
#   scripts/make-stills.sh CAPTURE WORKDIR      then: cp WORKDIR/stills.png WORKDIR/card.png docs/
# The countdown is pinned to a day before the opening, so the strip comes out the same every time.
set -eu
capture=$1
work=$2
if [ -z "${DISPLAY:-}" ]; then
  exec "$(dirname "$0")/with-xvfb.sh" 800x600 "$0" "$@"
fi
mkdir -p "$work"
rm -rf "$work/stills"
"$capture" --size 800x600 --hold 2 --at 2021-08-13T15:00:00+02:00 --stills "$work/stills" "$work/show.mkv"
convert "$work"/stills/*.png -resize 200x150 +append -strip "$work/stills.png"
# The card is larger than the show: cut from a capture at twice its size, whose text is drawn at those pixels.
rm -rf "$work/stills-1600x1200"
"$capture" --size 1600x1200 --hold 0.5 --at 2021-08-13T15:00:00+02:00 --stills "$work/stills-1600x1200" \
  "$work/show-1600x1200.mkv"
rm "$work/show-1600x1200.mkv"
convert "$work/stills-1600x1200/3-title.png" -crop 1280x672+160+504 +repage -resize 1200x630 -strip "$work/card.png"
