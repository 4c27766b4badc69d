#!/bin/sh
# Builds the intro and every test (installing what they need) and runs them all.
set -eu
cd "$(dirname "$0")"
scripts/setup-packages.sh test
cmake -S . -B build -DVIMBRA_TESTS=ON
cmake --build build -j"$(nproc)"
exec scripts/run-tests.sh build
