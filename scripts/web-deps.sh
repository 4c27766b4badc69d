#!/bin/sh
# Builds the web build's libraries, FreeType and libFLAC, as static wasm libraries with Debian's emscripten
# from Debian's own source packages, once; prints their prefix last:
#   prefix=$(scripts/web-deps.sh | tail -n1)
# The prefix lives outside the clone, keyed by these scripts, the emscripten toolchain's package versions and
# the source versions; a run that finds it complete downloads and builds nothing, offline. --update asks apt
# for newer sources first (a new version builds a new prefix beside the old one).
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
deps_lib=$here/scripts/deps-lib.sh
# shellcheck source=scripts/deps-lib.sh
. "$deps_lib"

deps_name=web
cache=${VIMBRA_WEB_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/vimbra-invitation}
sources="freetype flac"
jobs=${JOBS:-$(nproc)}

deps_parse_args "$@"
need emcc emscripten
need emcmake emscripten
need node nodejs
need_common_tools

# The machine's Node does not look in Debian's module folder, where emcc's own modules are.
NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
export NODE_PATH
# emcmake would hand CMake "node --experimental-wasm-threads" to run test programs with, which Node 20 refuses.
node=$(command -v node)
configure_cmake() { emcmake cmake -DCMAKE_CROSSCOMPILING_EMULATOR="$node" "$@"; }

key_extra=$(
  emcc --version | head -n1
  dpkg-query -W -f '${Package} ${Version}\n' emscripten clang-14 lld-14 llvm-14 binaryen 2>/dev/null || true
)

mkdir -p "$cache"
deps_resolve
deps_begin
build_freetype
build_flac
deps_finish
