#!/bin/sh
# Builds the Windows program's libraries, SFML (system, window, graphics), FreeType, SDL2 and libFLAC, as
# static MinGW-w64 x86_64 libraries from Debian's own source packages, once; prints their prefix last:
#   prefix=$(scripts/windows-deps.sh | tail -n1)
# The prefix lives outside the clone, keyed by this script, the toolchain file and the source versions;
# a run that finds it complete downloads and builds nothing, offline. --update asks apt for newer
# sources first (a new version builds a new prefix beside the old one).
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$here/cmake/mingw-w64-x86_64.cmake
cache=${VIMBRA_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/vimbra-invitation}
sources="libsfml freetype libsdl2 flac"
jobs=${JOBS:-$(nproc)}

update=0
case "${1:-}" in
  "") ;;
  --update) update=1 ;;
  *) echo "usage: $0 [--update]" >&2; exit 2 ;;
esac

say() { echo "windows-deps: $*" >&2; }
fail() { say "$*"; exit 1; }

for tool in x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing: install Debian's mingw-w64"
done
command -v cmake >/dev/null 2>&1 || fail "cmake is missing: install Debian's cmake"
command -v apt-get >/dev/null 2>&1 || fail "apt-get is missing: the libraries come from Debian's source packages"
command -v dpkg-source >/dev/null 2>&1 || fail "dpkg-source is missing (apt-get source unpacks with it): install dpkg-dev"

mkdir -p "$cache"
apt_dir=$cache/apt

# A private deb-src list made from the machine's own apt sources, with its own indexes and caches, so
# the system's apt state is never touched. apt reads only *.list and *.sources files.
write_source_list() {
  rm -rf "$apt_dir/sources.list.d"
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  n=0
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    n=$((n + 1))
    case "$f" in
      *.sources) sed -E '/^Types:/{/[[:space:]]deb([[:space:]]|$)/s/.*/Types: deb-src/}' "$f" ;;
      *) sed -E 's/^([[:space:]]*)deb([[:space:]])/\1deb-src\2/' "$f" ;;
    esac >"$apt_dir/sources.list.d/$n-$(basename "$f")"
  done
  [ "$n" -gt 0 ] || fail "no apt sources on this machine (/etc/apt/sources.list, /etc/apt/sources.list.d/) to derive deb-src entries from"
}

apt_private() {
  command=$1
  shift
  # Root downloads as root into the private folders: apt's _apt user cannot enter them.
  set -- -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d" \
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" "$@"
  if [ "$(id -u)" -eq 0 ]; then
    set -- -o APT::Sandbox::User=root "$@"
  fi
  "$command" "$@"
}

apt_update() {
  say "reading the source indexes of the machine's apt sources"
  write_source_list
  apt_private apt-get -q update >"$apt_dir/update.log" 2>&1 || true
}

# The versions apt would fetch, from the indexes already read: "name version" lines.
resolve_versions() {
  apt_private apt-get -q source --print-uris $sources 2>/dev/null |
    sed -nE "s/^'[^']*' ([^_]+)_(.+)\.dsc [0-9]+ .*/\1 \2/p"
}

versions=""
if [ "$update" -eq 0 ] && [ -d "$apt_dir/lists" ]; then
  versions=$(resolve_versions || true)
fi
if [ "$(echo "$versions" | grep -c .)" -ne 4 ]; then
  apt_update
  versions=$(resolve_versions || true)
fi
for name in $sources; do
  if ! echo "$versions" | grep -q "^$name "; then
    say "no source package '$name' reachable: apt-get source needs a deb-src for the machine's Debian sources"
    say "(derived into $apt_dir/sources.list.d/); apt-get update said:"
    sed 's/^/  /' "$apt_dir/update.log" >&2 2>/dev/null || true
    exit 1
  fi
done

key=$( (cat "$0" "$toolchain"; echo "$versions") | sha256sum | cut -c1-16)
prefix=$cache/windows-deps-$key
stamp=$prefix/share/vimbra-windows-deps/versions.txt
if [ -f "$stamp" ]; then
  echo "$prefix"
  exit 0
fi

# One build at a time per cache: a second caller waits, then finds the prefix made.
exec 9>"$cache/windows-deps.lock"
flock 9
if [ -f "$stamp" ]; then
  echo "$prefix"
  exit 0
fi

work=$cache/windows-deps-$key.work
rm -rf "$prefix" "$work"
mkdir -p "$work" "$prefix"
say "building into $prefix:"
echo "$versions" | sed 's/^/  /' >&2

fetch() { # name version -> unpacked source folder
  (cd "$work" && apt_private apt-get -q -y source "$1=$2" >"$work/$1.fetch.log" 2>&1) ||
    fail "apt-get source $1=$2 failed:$(sed 's/^/\n  /' "$work/$1.fetch.log")"
  find "$work" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n1
}

build() { # name source-folder cmake-options...
  name=$1
  src=$2
  shift 2
  say "$name: configuring"
  cmake -S "$src" -B "$work/build-$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" \
    >"$work/$name.log" 2>&1 || fail "$name: configuring failed, see $work/$name.log"
  say "$name: building"
  cmake --build "$work/build-$name" -j"$jobs" >>"$work/$name.log" 2>&1 ||
    fail "$name: building failed, see $work/$name.log"
  cmake --install "$work/build-$name" >>"$work/$name.log" 2>&1 || fail "$name: installing failed, see $work/$name.log"
}

licences() { # name source-folder upstream-licence-files...
  dir=$prefix/share/licenses/$1
  src=$2
  shift 2
  mkdir -p "$dir"
  cp "$src/debian/copyright" "$dir/debian-copyright"
  for f in "$@"; do
    cp "$src/$f" "$dir/$(basename "$f")"
  done
}

version_of() { echo "$versions" | sed -n "s/^$1 //p"; }

# FreeType first: SFML's graphics finds it in the prefix.
src=$(fetch freetype "$(version_of freetype)")
build freetype "$src" -DFT_DISABLE_ZLIB=TRUE -DFT_DISABLE_BZIP2=TRUE -DFT_DISABLE_PNG=TRUE \
  -DFT_DISABLE_HARFBUZZ=TRUE -DFT_DISABLE_BROTLI=TRUE
licences FreeType "$src" LICENSE.TXT docs/FTL.TXT

src=$(fetch libsfml "$(version_of libsfml)")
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
src=$(fetch libsdl2 "$(version_of libsdl2)")
build sdl2 "$src" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_UNINSTALL=ON \
  -DSDL_RENDER=OFF -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF \
  -DSDL_HIDAPI=OFF -DSDL_POWER=OFF -DSDL_SENSOR=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_FILESYSTEM=OFF
licences SDL2 "$src" LICENSE.txt

# libFLAC alone; without the stack protector and fortified calls, which would need MinGW's libssp DLL.
src=$(fetch flac "$(version_of flac)")
build flac "$src" -DWITH_OGG=OFF -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
  -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF
# FLAC 1.4.2's installed configuration asks for Ogg even when built without it.
config=$prefix/lib/cmake/FLAC/flac-config.cmake
grep -q '^if(NOT TARGET Ogg::ogg)' "$config" || fail "flac: $config no longer asks for Ogg; check the fix-up"
sed -i '/^if(NOT TARGET Ogg::ogg)/,/^endif()/d' "$config"
licences libFLAC "$src" COPYING.Xiph

rm -rf "$work"
mkdir -p "$(dirname "$stamp")"
echo "$versions" >"$stamp"
say "done"
echo "$prefix"
