#!/bin/sh
# Builds the intro, the Windows and web releases and every test (installing what they need) and runs them all.
set -eu
cd "$(dirname "$0")"
scripts/setup-packages.sh test
# The browser tests play the web release from its zip, which scripts/web-build.sh writes below.
version=$(sed -n 's/^project(vimbra_invitation VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
cmake -S . -B build -DVIMBRA_TESTS=ON -DVIMBRA_WEB_ZIP="$PWD/dist/vimbra-invitation-$version-web.zip"
cmake --build build -j"$(nproc)"
# The zip the Windows tests run under Wine; its libraries are built once from Debian's sources and kept.
scripts/windows-build.sh
# The web release the browser tests play in headless Chromium; its libraries too are built once and kept.
scripts/web-build.sh
exec scripts/run-tests.sh build
