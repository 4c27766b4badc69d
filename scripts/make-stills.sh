#!/bin/sh
# Makes the README's strip of stills from a capture that keeps one still per scene, shrunk and set side by side,
# and the web page's share card: the title's line cut out of its still, 1200x630 as chat apps show a link's card.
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
convert "$work/stills/3-title.png" -crop 640x336+80+252 +repage -resize 1200x630 -strip "$work/card.png"
