#!/bin/sh
# Builds the Windows release from this clone: the dependencies (cached), the static executable and
# dist/vimbra-invitation-<version>-win64.zip, whose path it prints last. Extra arguments go to the
# cross configure (e.g. -DVIMBRA_EVENT_URL=...).
set -eu
cd "$(dirname "$0")/.."
build=${VIMBRA_WINDOWS_BUILD:-build-windows}

scripts/setup-packages.sh windows
prefix=$(scripts/windows-deps.sh)
prefix=$(echo "$prefix" | tail -n1)

# Reproducible: the zip's times and anything the compiler dates come from the last commit.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
  export SOURCE_DATE_EPOCH
fi

# Libraries of another prefix (rebuilt for newer sources) must not linger in the cache.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q "^CMAKE_PREFIX_PATH:[A-Z]*=$prefix\$" "$build/CMakeCache.txt"; then
  rm "$build/CMakeCache.txt"
fi
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_BUILD_TYPE=Release -DVIMBRA_TESTS=OFF "$@"
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target vimbra-invitation
python3 scripts/windows-zip.py "$build/src/vimbra-invitation.exe" --deps "$prefix" --build-dir "$build"
