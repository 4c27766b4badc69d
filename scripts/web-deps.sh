#!/bin/sh
# Builds the web build's libraries, FreeType (only what the page's font needs) and libsidplayfp, as static wasm
# libraries with Debian's emscripten from Debian's own source packages, once, and keeps those source packages in
# the prefix; prints the prefix last:
#   prefix=$(scripts/web-deps.sh | tail -n1)
# With VIMBRA_WEB_SANITIZE=1 the same libraries are built with AddressSanitizer and UndefinedBehaviorSanitizer
# into a prefix of their own (web-sanitize-deps-*), for scripts/web-build.sh's sanitized page.
# The prefix lives outside the clone, keyed by these scripts, the emscripten toolchain's package versions and
# the source versions; a run that finds it complete downloads and builds nothing, offline. --update asks apt
# for newer sources first (a new version builds a new prefix beside the old one).
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
deps_lib=$here/scripts/deps-lib.sh
# shellcheck source=scripts/deps-lib.sh
. "$deps_lib"

deps_name=web
sanitize_flags=""
if [ "${VIMBRA_WEB_SANITIZE:-0}" = 1 ]; then
  deps_name=web-sanitize
  # Lines in the reports: the sanitizers name a library's frames from its debug information. No check of the
  # dynamic type at each virtual call: on reSIDfp's calls every emulated cycle it made the Worker's music 17 times
  # slower than it plays.
  sanitize_flags="-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer -g"
  CFLAGS="${CFLAGS:+$CFLAGS }$sanitize_flags"
  CXXFLAGS="${CXXFLAGS:+$CXXFLAGS }$sanitize_flags"
  LDFLAGS="${LDFLAGS:+$LDFLAGS }-fsanitize=address,undefined"
  export CFLAGS CXXFLAGS LDFLAGS
fi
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
  echo "$sanitize_flags"
)

# libsidplayfp (GPL-2+) with reSIDfp, for the page's own synthesiser. Its catch blocks stay (emscripten drops them
# by default), so a corrupt tune fails its load instead of aborting the module. Autotools: pkg-config sees an empty
# folder, so nothing of the machine's own libraries is taken; neither --enable-tests nor --disable-tests, both of
# which start a UnitTest++ check that fails; exsid is the only part with threads. Its mixer's rand() is compiled as
# vimbra_sid_rand(), our dither (src/synth/Dither.cpp), so the C library's rand() stays the C library's.
build_sidplayfp() {
  src=$(fetch libsidplayfp)
  mkdir -p "$work/no-pkgconfig"
  flags="-O2 -fexceptions -sDISABLE_EXCEPTION_CATCHING=0 -Drand=vimbra_sid_rand${sanitize_flags:+ $sanitize_flags}"
  say "libsidplayfp: configuring"
  (cd "$src" && PKG_CONFIG_LIBDIR="$work/no-pkgconfig" PKG_CONFIG_PATH="" CFLAGS="$flags" CXXFLAGS="$flags" \
    LDFLAGS="-fexceptions -sDISABLE_EXCEPTION_CATCHING=0${sanitize_flags:+ -fsanitize=address,undefined}" emconfigure ./configure --host=wasm32-unknown-emscripten \
    --prefix="$prefix" --disable-shared --enable-static --without-gcrypt --without-exsid) \
    >"$work/libsidplayfp.log" 2>&1 || fail "libsidplayfp: configuring failed, see $work/libsidplayfp.log"
  say "libsidplayfp: building"
  (cd "$src" && emmake make -j"$jobs" && emmake make install) >>"$work/libsidplayfp.log" 2>&1 ||
    fail "libsidplayfp: building failed, see $work/libsidplayfp.log"
  licences libsidplayfp "$src" COPYING
}

# The page draws one TrueType font, hinted by the autohinter as SFML hints it: FreeType's other font formats and
# renderers, its readers of compressed and Mac fonts, colour and SVG glyphs, variations, its TrueType bytecode
# interpreter, and the bitmaps, name API and cmap formats the font does without, are never reached, and were most
# of the program's wasm. The autofitter keeps all its scripts: which
# ones exist decides how it hints a glyph outside them (the trade mark sign).
build_freetype_web() {
  src=$(fetch freetype)
  config=$src/include/freetype/config
  printf 'FT_USE_MODULE( %s )\n' "FT_Module_Class, autofit_module_class" "FT_Driver_ClassRec, tt_driver_class" \
    "FT_Module_Class, sfnt_module_class" "FT_Renderer_Class, ft_smooth_renderer_class" >"$config/ftmodule.h"
  for option in FT_CONFIG_OPTION_USE_LZW FT_CONFIG_OPTION_USE_ZLIB FT_CONFIG_OPTION_POSTSCRIPT_NAMES \
    FT_CONFIG_OPTION_ADOBE_GLYPH_LIST FT_CONFIG_OPTION_MAC_FONTS FT_CONFIG_OPTION_GUESSING_EMBEDDED_RFORK \
    FT_CONFIG_OPTION_INCREMENTAL FT_CONFIG_OPTION_SVG TT_CONFIG_OPTION_COLOR_LAYERS TT_CONFIG_OPTION_POSTSCRIPT_NAMES \
    TT_CONFIG_OPTION_BYTECODE_INTERPRETER TT_CONFIG_OPTION_SUBPIXEL_HINTING TT_CONFIG_OPTION_GX_VAR_SUPPORT \
    TT_CONFIG_OPTION_BDF TT_CONFIG_OPTION_EMBEDDED_BITMAPS TT_CONFIG_OPTION_SFNT_NAMES TT_CONFIG_CMAP_FORMAT_0 \
    TT_CONFIG_CMAP_FORMAT_2 TT_CONFIG_CMAP_FORMAT_6 TT_CONFIG_CMAP_FORMAT_8 TT_CONFIG_CMAP_FORMAT_10 \
    TT_CONFIG_CMAP_FORMAT_12 TT_CONFIG_CMAP_FORMAT_13 TT_CONFIG_CMAP_FORMAT_14; do
    grep -q "^#define $option\b" "$config/ftoption.h" || fail "freetype: ftoption.h no longer defines $option"
    sed -i "s|^#define $option\b.*|/* #undef $option */|" "$config/ftoption.h"
  done
  # The desktop's FreeType flattens curves by DDA, as it does on x86-64 and arm64; wasm would take binary splits,
  # which shade most glyphs a level apart at some pixel or other from 14 px up (23 of 202 at 30 px).
  grep -q '^#if FT_SSE2                || \\$' "$src/src/smooth/ftgrays.c" ||
    fail "freetype: ftgrays.c no longer chooses BEZIER_USE_DDA by FT_SSE2"
  sed -i 's/^#if FT_SSE2                || \\$/#if 1 || FT_SSE2 || \\/' "$src/src/smooth/ftgrays.c"
  build freetype "$src" -DFT_DISABLE_ZLIB=TRUE -DFT_DISABLE_BZIP2=TRUE -DFT_DISABLE_PNG=TRUE \
    -DFT_DISABLE_HARFBUZZ=TRUE -DFT_DISABLE_BROTLI=TRUE
  licences FreeType "$src" LICENSE.TXT docs/FTL.TXT
}

# A wasm that links libsidplayfp is a GPL-2+ work: the release carries the libraries' complete source as built,
# Debian's source packages as apt fetched them (each .dsc and the files it lists), kept in share/sources/.
keep_sources() {
  for name in $sources; do
    dir=$prefix/share/sources/$name
    mkdir -p "$dir"
    dsc=$work/${name}_$(version_of "$name" | sed 's/^[0-9]*://').dsc
    [ -f "$dsc" ] || fail "$name: no $dsc to keep"
    cp "$dsc" "$dir/"
    for file in $(sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]* [0-9]* //p' "$dsc"); do
      cp "$work/$file" "$dir/" || fail "$name: $file, listed in its .dsc, was not fetched"
    done
  done
}

mkdir -p "$cache"
deps_resolve
deps_begin
build_freetype_web
build_sidplayfp
keep_sources
deps_finish
