#!/bin/sh
# Builds the Windows program's libraries, SFML (system, window, graphics), FreeType, SDL2 and libFLAC, as
# static MinGW-w64 x86_64 libraries from Debian's own source packages, once; prints their prefix last:
#   prefix=$(scripts/windows-deps.sh | tail -n1)
# The prefix lives outside the clone, keyed by these scripts, the toolchain file and the source versions;
# a run that finds it complete downloads and builds nothing, offline. --update asks apt for newer
# sources first (a new version builds a new prefix beside the old one).
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
deps_lib=$here/scripts/deps-lib.sh
# shellcheck source=scripts/deps-lib.sh
. "$deps_lib"

deps_name=windows
toolchain=$here/cmake/mingw-w64-x86_64.cmake
cache=${VIMBRA_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/vimbra-invitation}
sources="libsfml freetype libsdl2 flac"
jobs=${JOBS:-$(nproc)}
key_extra=$(cat "$toolchain")

configure_cmake() { cmake -DCMAKE_TOOLCHAIN_FILE="$toolchain" "$@"; }

deps_parse_args "$@"
for tool in x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres; do
  need "$tool" mingw-w64
done
need_common_tools
mkdir -p "$cache"
deps_resolve
deps_begin

# FreeType first: SFML's graphics finds it in the prefix.
build_freetype

src=$(fetch libsfml)
build sfml "$src" -DSFML_BUILD_AUDIO=OFF -DSFML_BUILD_NETWORK=OFF -DSFML_USE_SYSTEM_DEPS=ON \
  -DSFML_USE_STATIC_STD_LIBS=ON -DSFML_BUILD_EXAMPLES=OFF -DSFML_BUILD_DOC=OFF -DSFML_INSTALL_PKGCONFIG_FILES=OFF
# The installed configuration looks for OpenGL as "OpenGL32"; MinGW's import library is libopengl32.a,
# and the file system here minds the case.
config=$prefix/lib/cmake/SFML/SFMLConfigDependencies.cmake
grep -q '"OpenGL32"' "$config" || fail "sfml: $config no longer names OpenGL32; check the OpenGL fix-up"
sed -i 's/"OpenGL32"/"opengl32"/' "$config"
licences SFML "$src" license.md

# SDL2 for its audio alone. Video stays on: the static library's dynamic API table names its Windows
# video functions.
src=$(fetch libsdl2)
build sdl2 "$src" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_UNINSTALL=ON \
  -DSDL_RENDER=OFF -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF \
  -DSDL_HIDAPI=OFF -DSDL_POWER=OFF -DSDL_SENSOR=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_FILESYSTEM=OFF
licences SDL2 "$src" LICENSE.txt

build_flac
deps_finish
