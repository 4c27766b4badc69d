#!/bin/sh
# Runs every test of a build folder; starts a private X server when there is no display.
set -eu
build=${1:-build}
# dash ends the script on a shift with nothing to shift, even inside ||.
if [ $# -gt 0 ]; then
  shift
fi

if [ -z "${DISPLAY:-}" ]; then
  exec "$(dirname "$0")/with-xvfb.sh" 1280x720 "$0" "$build" "$@"
fi

status=0
# The memory soak watches no clock, only an idle intro's memory, and takes two minutes: it runs beside the fast
# layers, in a ctest of its own whose output (with the sizes it measured) is shown once it ends.
soak_log="$build/soak.log"
ctest --test-dir "$build" --verbose -L soak "$@" >"$soak_log" 2>&1 &
soak=$!
ctest --test-dir "$build" --output-on-failure -j2 -LE "e2e|soak" "$@" || status=1
if ! wait "$soak"; then
  status=1
fi
cat "$soak_log"

# The end-to-end runs alone, since they watch the clock of a real show. Only a test labelled realtime may run
# once more, when a busy machine kept it from looking in time; its first run's whole log is kept, it is named
# at the end and in $build/retried.txt, and a second failure fails the run. Any other failure stands.
retried="$build/retried.txt"
rm -f "$retried" "$build/retried-first-run.log"
if ! ctest --test-dir "$build" --output-on-failure -L e2e "$@"; then
  failed="$build/Testing/Temporary/LastTestsFailed.log"
  realtime=$(ctest --test-dir "$build" -N -L realtime | sed -n 's/^ *Test *#[0-9]*: //p')
  again=""
  # No list of failures means ctest itself failed.
  [ -s "$failed" ] || status=1
  for name in $(sed 's/^[0-9]*://' "$failed" 2>/dev/null); do
    if printf '%s\n' "$realtime" | grep -qxF "$name"; then
      again="$again|$(printf '%s' "$name" | sed 's/[.[\*^$()+?{}]/\\&/g')"
      echo "$name" >>"$retried"
    else
      status=1
    fi
  done
  if [ -n "$again" ]; then
    cp "$build/Testing/Temporary/LastTest.log" "$build/retried-first-run.log"
    echo "run-tests.sh: running the realtime tests that failed once more (first run's log: $build/retried-first-run.log)"
    ctest --test-dir "$build" --output-on-failure -R "^(${again#|})\$" || status=1
  fi
fi
if [ -f "$retried" ]; then
  echo "run-tests.sh: run a second time (realtime, after a first failure):"
  sed 's/^/  /' "$retried"
fi
exit $status
