#!/bin/sh
# Builds the web release from this clone: the dependencies (cached), the page and
# dist/vimbra-invitation-<version>-web.zip, whose path it prints last. Extra arguments go to the emscripten
# configure (e.g. -DVIMBRA_EVENT_URL=...); VIMBRA_WEB_BUILD names the build folder (build-web), VIMBRA_WEB_DIST
# the zip's folder (dist). VIMBRA_WEB_SANITIZE=1 builds the page and its libraries with AddressSanitizer and
# UndefinedBehaviorSanitizer instead, into build-web-sanitize and its dist/: a zip for the tests, never a release.
set -eu
cd "$(dirname "$0")/.."
build=${VIMBRA_WEB_BUILD:-build-web}
sanitize=""
if [ "${VIMBRA_WEB_SANITIZE:-0}" = 1 ]; then
  export VIMBRA_WEB_SANITIZE
  build=${VIMBRA_WEB_BUILD:-build-web-sanitize}
  VIMBRA_WEB_DIST=${VIMBRA_WEB_DIST:-$build/dist}
  # Optimised, or the sanitized Worker could not make the music as fast as it plays; with the asserts, as the
  # desktop's sanitized build has them.
  sanitize="-DVIMBRA_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2"
fi

scripts/setup-packages.sh web
prefix=$(scripts/web-deps.sh)
prefix=$(echo "$prefix" | tail -n1)

# Reproducible: the zip's times and anything the compiler dates come from the last commit.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
  export SOURCE_DATE_EPOCH
fi
# emcc's own modules are in Debian's Node folder, where the machine's Node does not look.
NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
export NODE_PATH

# Libraries of another prefix (rebuilt for newer sources) must not linger in the cache.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q "^CMAKE_PREFIX_PATH:[A-Z]*=$prefix\$" "$build/CMakeCache.txt"; then
  rm "$build/CMakeCache.txt"
fi
# Emscripten's toolchain finds packages only under its root paths: the prefix becomes one.
emcmake cmake -S . -B "$build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" -DCMAKE_BUILD_TYPE=Release -DVIMBRA_TESTS=OFF $sanitize "$@"
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target vimbra-web
python3 scripts/web-zip.py "$build/web" --deps "$prefix" --build-dir "$build" --output-dir "${VIMBRA_WEB_DIST:-dist}"
