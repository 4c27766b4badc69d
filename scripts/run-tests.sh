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
if ! ctest --test-dir "$build" --output-on-failure -L e2e "$@"; then
  # A show's timing can be upset by a burst of load on a small machine: a failed run gets one more try, and
  # the first failure stays in the log above.
  echo "run-tests.sh: end-to-end failures above; running the failed ones once more"
  ctest --test-dir "$build" --output-on-failure --rerun-failed || status=1
fi
exit $status
