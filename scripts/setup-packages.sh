#!/bin/sh
# Installs the Debian packages a task needs, only those that are missing: run | test | sanitize | package | windows | web
set -eu

# The intro alone: ./run.sh builds nothing else.
run_packages="build-essential cmake pkg-config libsfml-dev libopenal-dev libgtk-3-dev libgl1-mesa-dri fonts-dejavu-core"
# The capture tool, built by the tests and packaged on its own.
capture_packages="libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev libflac-dev"
test_packages="$run_packages $capture_packages googletest libgtest-dev libfreetype-dev python3 xvfb xauth xdotool
  openbox imagemagick x11-utils faketime mingw-w64 wine wine64 acme libsidplayfp-dev libflac++-dev python3-fonttools
  fonts-go procps gdb dpkg-dev file lintian desktop-file-utils appstream man-db weston ffmpeg nlohmann-json3-dev
  libsdl2-dev libflac-dev libyuv-dev emscripten nodejs chromium python3-websocket firefox-esr
  pulseaudio pulseaudio-utils webkit2gtk-driver clang-format"
# Making the .deb files: dpkg-shlibdeps (dpkg-dev) and file, which CPack uses to find the binaries.
package_packages="$run_packages $capture_packages dpkg-dev file"
# The Windows release: MinGW-w64, and dpkg-dev for apt-get source to unpack Debian's sources.
windows_packages="cmake make mingw-w64 dpkg-dev python3"
# The web release: emscripten (which brings Node), and dpkg-dev for apt-get source.
web_packages="cmake make emscripten nodejs dpkg-dev python3"

case "${1:-}" in
  run) wanted=$run_packages ;;
  test) wanted=$test_packages ;;
  # The fuzz targets: clang with libFuzzer and the sanitizers' runtimes.
  sanitize) wanted="$test_packages clang libclang-rt-14-dev" ;;
  package) wanted=$package_packages ;;
  windows) wanted=$windows_packages ;;
  web) wanted=$web_packages ;;
  *) echo "usage: $0 run|test|sanitize|package|windows|web" >&2; exit 2 ;;
esac

missing=""
for pkg in $wanted; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $pkg"
  fi
done
[ -z "$missing" ] && exit 0

if ! command -v apt-get >/dev/null 2>&1; then
  echo "$0: no apt-get here; install these Debian packages (or your system's equivalents) first:$missing" >&2
  exit 1
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "$0: these Debian packages are missing and there is no sudo to install them; as root, run:" >&2
    echo "  apt-get update && apt-get install -y$missing" >&2
    exit 1
  fi
  sudo="sudo"
fi
echo "Installing missing packages:$missing"
$sudo apt-get update -q
# sudo resets the environment, so the setting goes through env.
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing
