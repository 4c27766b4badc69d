#!/bin/sh
# Builds the intro, the Windows and web releases and every test (installing what they need) and runs them all.
set -eu
cd "$(dirname "$0")"
scripts/setup-packages.sh test
cmake -S . -B build -DVIMBRA_TESTS=ON
cmake --build build -j"$(nproc)"
# The zip the Windows tests run under Wine; its libraries are built once from Debian's sources and kept.
scripts/windows-build.sh
# The web release the browser tests play in headless Chromium; its libraries too are built once and kept.
scripts/web-build.sh
exec scripts/run-tests.sh build
