#!/bin/sh
# Makes the README's strip of stills: a capture that keeps one still per scene, shrunk and set side by side.
#   scripts/make-stills.sh CAPTURE WORKDIR      then: cp WORKDIR/stills.png docs/stills.png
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
