#!/bin/sh
# Builds the intro alone (installing what it needs) and runs it.
set -eu
cd "$(dirname "$0")"
scripts/setup-packages.sh run
# A folder of its own: the capture tool stays off here without turning it off in build-release.
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=Release -DVIMBRA_TESTS=OFF -DVIMBRA_CAPTURE=OFF
cmake --build build-run -j"$(nproc)" --target vimbra-invitation
exec build-run/src/vimbra-invitation
