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

# No test is run a second time: a failure is a failure, and its log is above.
status=0
# The memory soak watches no clock, only an idle intro's resident size, and takes minutes: it runs beside the
# fast layers, in a ctest of its own whose output (with the sizes it measured) is shown once it ends.
soak_log="$build/soak.log"
ctest --test-dir "$build" --verbose -L soak "$@" >"$soak_log" 2>&1 &
soak=$!
ctest --test-dir "$build" --output-on-failure -j2 -LE "e2e|soak" "$@" || status=1
if ! wait "$soak"; then
  status=1
fi
cat "$soak_log"
# The end-to-end runs alone, since they watch the clock of a real show.
ctest --test-dir "$build" --output-on-failure -L e2e "$@" || status=1
exit $status
