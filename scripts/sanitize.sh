#!/bin/sh
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs the whole suite under them.
set -eu
cd "$(dirname "$0")/.."
scripts/setup-packages.sh sanitize
cmake -S . -B build-sanitize -DVIMBRA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DVIMBRA_TESTS=ON
cmake --build build-sanitize -j"$(nproc)"
# The Windows release the suite runs under Wine (its own compiler: no sanitizer there).
scripts/windows-build.sh
# Each fuzz target for its budget (a minute) from its committed corpus: clang's libFuzzer, ASan and UBSan.
scripts/fuzz.sh
# The web page and its libraries built with the same sanitizers, which the browser tests play.
VIMBRA_WEB_SANITIZE=1 scripts/web-build.sh
version=$(sed -n 's/^project(vimbra_invitation VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
cmake -S . -B build-sanitize -DVIMBRA_WEB_SANITIZED_ZIP="$PWD/build-web-sanitize/dist/vimbra-invitation-$version-web.zip"

# Keep Mesa's driver loaded to the end, so LeakSanitizer can name it for the suppressions.
dri=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1)
export LD_PRELOAD="${dri}"
export ASAN_OPTIONS="detect_leaks=1:verify_asan_link_order=0:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
exec scripts/run-tests.sh build-sanitize "$@"
