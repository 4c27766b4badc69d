#!/bin/sh
# Runs every test of a build folder; starts a private X server when there is no display.
set -eu
build=${1:-build}
# dash ends the script on a shift with nothing to shift, even inside ||.
if [ $# -gt 0 ]; then
  shift
fi

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x720x24 -nolisten tcp -noreset" "$0" "$build" "$@"
fi

# Fast layers in parallel; the end-to-end runs alone, since they watch the clock of a real show.
status=0
ctest --test-dir "$build" --output-on-failure -j2 -LE e2e "$@" || status=1
ctest --test-dir "$build" --output-on-failure -L e2e "$@" || status=1
exit $status
