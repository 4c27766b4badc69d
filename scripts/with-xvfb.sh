#!/bin/sh
# Runs a command on a private X server of the given size:  scripts/with-xvfb.sh WxH COMMAND [ARG...]
# The server picks a free display itself and names it (-displayfd): xvfb-run -a guesses one from the lock
# files, and two guessing at once took the same number, the second run failing with "Failed to open X11 display".
set -eu
size=$1
shift
tmp=$(mktemp -d)
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$tmp"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
# -noreset: a server that resets when its last client leaves refuses whoever connects during the reset.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$tmp/display" >"$tmp/Xvfb.log" 2>&1 &
server=$!
tries=0
while ! grep -q '[0-9]' "$tmp/display" 2>/dev/null; do
  if ! kill -0 "$server" 2>/dev/null || [ $tries -ge 300 ]; then
    echo "with-xvfb.sh: Xvfb did not start:" >&2
    cat "$tmp/Xvfb.log" >&2
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.1
done
DISPLAY=:$(tr -d '\n' <"$tmp/display")
export DISPLAY
status=0
"$@" || status=$?
exit $status
