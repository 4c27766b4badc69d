#!/bin/sh
# Installs the Debian packages a task needs, only those that are missing: run | test | sanitize | package
set -eu

run_packages="build-essential cmake pkg-config libsfml-dev libopenal-dev libgtk-3-dev libgl1-mesa-dri fonts-dejavu-core
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev"
test_packages="$run_packages googletest libgtest-dev libfreetype-dev python3 xvfb xauth xdotool openbox imagemagick
  x11-utils faketime mingw-w64 wine wine64 acme libsidplayfp-dev libflac++-dev python3-fonttools fonts-go procps
  dpkg-dev file lintian desktop-file-utils appstream man-db weston ffmpeg nlohmann-json3-dev libyuv-dev"
# Making the .deb files: dpkg-shlibdeps (dpkg-dev) and file, which CPack uses to find the binaries.
package_packages="$run_packages dpkg-dev file"

case "${1:-}" in
  run) wanted=$run_packages ;;
  test|sanitize) wanted=$test_packages ;;
  package) wanted=$package_packages ;;
  *) echo "usage: $0 run|test|sanitize|package" >&2; exit 2 ;;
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

echo "Installing missing packages:$missing"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q $missing
