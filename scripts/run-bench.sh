#!/bin/sh
# Runs the benchmarks of a build folder on a private X server; prints the figures and writes bench/frame-cost.svg.
set -eu
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${DISPLAY:-}" ]; then
  exec "$(dirname "$0")/with-xvfb.sh" 1280x720 "$0" "$build"
fi
# Absolute: the programs run in folders of their own, and LD_PRELOAD must still find the probe.
build=$(cd "$build" && pwd)
# Each program the figures come from, named when missing rather than failing somewhere inside.
missing=""
for program in bench/vimbra_bench bench/libvimbra_present_probe.so bench/vimbra_damage_watch bench/vimbra_first_letter \
  src/vimbra-invitation tests/wave_check; do
  [ -e "$build/$program" ] || missing="$missing $build/$program"
done
if [ -n "$missing" ]; then
  echo "run-bench.sh: not built:$missing; build them with: cmake --build $build --target bench_programs" >&2
  exit 1
fi
echo "== machine"
uname -srm
grep -m1 'model name' /proc/cpuinfo || true
echo "cores: $(nproc)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
glxinfo -B 2>/dev/null | grep -E 'OpenGL renderer' || true
echo
# The four figures a viewer meets, gathered for the table at the end.
VIMBRA_BENCH_SUMMARY=$(mktemp)
export VIMBRA_BENCH_SUMMARY
trap 'rm -f "$VIMBRA_BENCH_SUMMARY"' EXIT
echo "== start-up: the key press on the prompt to the first letter, seen from the X server"
VIMBRA_EXE="$build/src/vimbra-invitation" VIMBRA_FIRST_LETTER="$build/bench/vimbra_first_letter" \
  python3 "$here/bench/startup_bench.py"
echo
echo "== frames and decoding"
ALSOFT_DRIVERS=null "$build/bench/vimbra_bench" "$here/bench/frame-cost.svg"
echo
echo "== peak resident memory of a full run"
VIMBRA_EXE="$build/src/vimbra-invitation" python3 "$here/bench/peak_memory.py"
echo
echo "== a pause of the whole process: the show after a 3 s SIGSTOP at five moments"
VIMBRA_EXE="$build/src/vimbra-invitation" VIMBRA_WAVE_CHECK="$build/tests/wave_check" python3 "$here/bench/pause_bench.py"
echo
echo "== what a viewer meets: start-up, frame pacing, the exit without audio"
VIMBRA_EXE="$build/src/vimbra-invitation" VIMBRA_PROBE="$build/bench/libvimbra_present_probe.so" \
  python3 "$here/bench/viewer_bench.py"
echo
echo "== the Windows build under Wine beside the Linux build, timed from outside by the X server's damage reports"
windows_exe=${VIMBRA_WINDOWS_EXE:-$here/build-windows/src/vimbra-invitation.exe}
if [ -f "$windows_exe" ]; then
  VIMBRA_EXE="$build/src/vimbra-invitation" VIMBRA_PROBE="$build/bench/libvimbra_present_probe.so" \
    VIMBRA_WINDOWS_EXE="$windows_exe" VIMBRA_DAMAGE_WATCH="$build/bench/vimbra_damage_watch" \
    python3 "$here/bench/wine_bench.py"
else
  echo "skipped: no Windows build at $windows_exe (make it with: make windows)"
fi
echo
echo "== the web page: Lighthouse's mobile profile on the release zip, served with gzip"
web_zip=${VIMBRA_WEB_ZIP:-$(ls -t "$here"/dist/vimbra-invitation-*-web.zip 2>/dev/null | head -n1)}
if [ -z "$web_zip" ]; then
  echo "skipped: no web release in dist/ (make it with: make web)"
elif ! command -v npm >/dev/null; then
  echo "skipped: Lighthouse comes from npm, which is not installed (Debian's package: npm)"
else
  VIMBRA_WEB_ZIP="$web_zip" VIMBRA_LIGHTHOUSE_DIR="$build/lighthouse" python3 "$here/bench/lighthouse_bench.py"
fi
echo
echo "== the web page in the three engines: its weight, the music's Worker, the slow-4G start, the frames"
web_page=${VIMBRA_WEB_PAGE:-$here/build-web/web}
if [ -f "$web_page/index.html" ]; then
  VIMBRA_WEB_PAGE="$web_page" python3 "$here/bench/web_bench.py"
  echo
  echo "== the web show's start: a slower Worker, the click, the first letter over slow 4G"
  VIMBRA_WEB_PAGE="$web_page" python3 "$here/bench/start_bench.py"
else
  echo "skipped: no web page at $web_page (make it with: make web)"
fi
echo
echo "== the page's text at its canvas's pixels: the glyph pages at each output size, the pace at ratio 3 and in full screen"
if [ -x "$build/bench/vimbra_glyph_pages" ]; then
  "$build/bench/vimbra_glyph_pages"
fi
if [ -f "$web_page/index.html" ]; then
  VIMBRA_WEB_PAGE="$web_page" python3 "$here/bench/crisp_bench.py"
else
  echo "skipped: no web page at $web_page (make it with: make web)"
fi
echo
if [ -x "$build/src/vimbra-capture" ] && [ -x "$build/bench/vimbra_convert_bench" ]; then
  echo "== capture: the colour conversion per frame, GPU pass against the CPU"
  "$build/bench/vimbra_convert_bench"
  echo
  echo "== capture speed against real time (the whole show, --hold 0), and libx264 alone"
  VIMBRA_CAPTURE_EXE="$build/src/vimbra-capture" python3 "$here/bench/capture_speed.py"
else
  echo "== capture: not built (configured with -DVIMBRA_CAPTURE=OFF, or FFmpeg's libraries missing); skipped"
fi
echo
echo "== the music's synthesiser: its wasm's size and speed in Node, and natively"
if command -v emcc >/dev/null 2>&1; then
  python3 "$here/bench/synth_bench.py"
else
  echo "skipped: no emcc (Debian's emscripten)"
fi
echo
echo "== the four figures beside the earlier ones (load average now: $(cut -d' ' -f1-3 /proc/loadavg))"
python3 "$here/bench/summary.py" "$VIMBRA_BENCH_SUMMARY"
