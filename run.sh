#!/bin/sh
# Builds the intro (installing what it needs) and runs it.
set -eu
cd "$(dirname "$0")"
scripts/setup-packages.sh run
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DVIMBRA_TESTS=OFF
cmake --build build-release -j"$(nproc)" --target vimbra-invitation
exec build-release/src/vimbra-invitation
