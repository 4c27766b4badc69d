#!/bin/sh
# Builds the web build's libraries, FreeType and libsidplayfp, as static wasm libraries with Debian's emscripten from
# Debian's own source packages, once; prints their prefix last:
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
sources="freetype libsidplayfp"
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

# libsidplayfp (GPL-2+) with reSIDfp, for the page's own synthesiser. Its catch blocks stay (emscripten drops them
# by default), so a corrupt tune fails its load instead of aborting the module. Autotools: pkg-config sees an empty
# folder, so nothing of the machine's own libraries is taken; neither --enable-tests nor --disable-tests, both of
# which start a UnitTest++ check that fails; exsid is the only part with threads.
build_sidplayfp() {
  src=$(fetch libsidplayfp)
  mkdir -p "$work/no-pkgconfig"
  flags="-O2 -fexceptions -sDISABLE_EXCEPTION_CATCHING=0"
  say "libsidplayfp: configuring"
  (cd "$src" && PKG_CONFIG_LIBDIR="$work/no-pkgconfig" PKG_CONFIG_PATH="" CFLAGS="$flags" CXXFLAGS="$flags" \
    LDFLAGS="-fexceptions -sDISABLE_EXCEPTION_CATCHING=0" emconfigure ./configure --host=wasm32-unknown-emscripten \
    --prefix="$prefix" --disable-shared --enable-static --without-gcrypt --without-exsid) \
    >"$work/libsidplayfp.log" 2>&1 || fail "libsidplayfp: configuring failed, see $work/libsidplayfp.log"
  say "libsidplayfp: building"
  (cd "$src" && emmake make -j"$jobs" && emmake make install) >>"$work/libsidplayfp.log" 2>&1 ||
    fail "libsidplayfp: building failed, see $work/libsidplayfp.log"
  licences libsidplayfp "$src" COPYING
}

mkdir -p "$cache"
deps_resolve
deps_begin
build_freetype
build_sidplayfp
deps_finish
