# Shared by windows-deps.sh and web-deps.sh, which source it: static libraries built once from Debian's own
# source packages into a prefix outside the clone, keyed by the scripts, the toolchain and the source versions.
#
# The sourcing script sets, before calling anything here:
#   deps_name  "windows" or "web": names the prefix, the lock and the messages
#   cache      the cache folder the prefix, the lock and the private apt state live in
#   sources    the Debian source packages, e.g. "freetype flac"
#   key_extra  text that changes the key too (the toolchain: its file, its packages' versions)
#   jobs       parallel build jobs
# and defines configure_cmake ARGS..., the toolchain's way of running the first cmake of a library.
# shellcheck shell=sh disable=SC2154 # those settings are the sourcing script's

say() { echo "$deps_name-deps: $*" >&2; }
fail() { say "$*"; exit 1; }

need() { # command, the Debian package to install
  command -v "$1" >/dev/null 2>&1 || fail "$1 is missing: install Debian's $2"
}

deps_parse_args() { # the script's own arguments: [--update]
  update=0
  case "${1:-}" in
    "") ;;
    --update) update=1 ;;
    *) echo "usage: $0 [--update]" >&2; exit 2 ;;
  esac
}

need_common_tools() {
  need cmake cmake
  command -v apt-get >/dev/null 2>&1 || fail "apt-get is missing: the libraries come from Debian's source packages"
  need dpkg-source "dpkg-dev (apt-get source unpacks with it)"
  need flock util-linux
  need sha256sum coreutils
}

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
  # shellcheck disable=SC2086 # one word per package
  apt_private apt-get -q source --print-uris $sources 2>/dev/null |
    sed -nE "s/^'[^']*' ([^_]+)_(.+)\.dsc [0-9]+ .*/\1 \2/p"
}

# Sets versions; reads the indexes from the network only when they lack a package or --update asks.
deps_resolve() {
  apt_dir=$cache/apt
  mkdir -p "$apt_dir"
  # The Windows and web scripts share these indexes: one reader or writer at a time.
  exec 8>"$apt_dir/update.lock"
  flock 8
  versions=""
  if [ "$update" -eq 0 ] && [ -d "$apt_dir/lists" ]; then
    versions=$(resolve_versions || true)
  fi
  if [ "$(echo "$versions" | grep -c .)" -ne "$(echo "$sources" | wc -w)" ]; then
    apt_update
    versions=$(resolve_versions || true)
  fi
  exec 8>&-
  for name in $sources; do
    if ! echo "$versions" | grep -q "^$name "; then
      say "no source package '$name' reachable: apt-get source needs a deb-src for the machine's Debian sources"
      say "(derived into $apt_dir/sources.list.d/); apt-get update said:"
      sed 's/^/  /' "$apt_dir/update.log" >&2 2>/dev/null || true
      exit 1
    fi
  done
}

# Prints the prefix and ends the script when it is complete; otherwise holds the build lock and makes an
# empty prefix and work folder.
deps_begin() {
  key=$( (cat "$0" "$deps_lib"; echo "$key_extra"; echo "$versions") | sha256sum | cut -c1-16)
  prefix=$cache/$deps_name-deps-$key
  stamp=$prefix/share/vimbra-$deps_name-deps/versions.txt
  if [ -f "$stamp" ]; then
    echo "$prefix"
    exit 0
  fi
  # One build at a time per cache: a second caller waits, then finds the prefix made.
  exec 9>"$cache/$deps_name-deps.lock"
  flock 9
  if [ -f "$stamp" ]; then
    echo "$prefix"
    exit 0
  fi
  work=$cache/$deps_name-deps-$key.work
  rm -rf "$prefix" "$work"
  mkdir -p "$work" "$prefix"
  say "building into $prefix:"
  echo "$versions" | sed 's/^/  /' >&2
}

deps_finish() {
  rm -rf "$work"
  mkdir -p "$(dirname "$stamp")"
  echo "$versions" >"$stamp"
  say "done"
  echo "$prefix"
}

version_of() { echo "$versions" | sed -n "s/^$1 //p"; }

fetch() { # name -> the unpacked source folder of the resolved version
  (cd "$work" && apt_private apt-get -q -y source "$1=$(version_of "$1")" >"$work/$1.fetch.log" 2>&1) ||
    fail "apt-get source $1=$(version_of "$1") failed:$(sed 's/^/\n  /' "$work/$1.fetch.log")"
  find "$work" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n1
}

build() { # name source-folder cmake-options...
  name=$1
  src=$2
  shift 2
  say "$name: configuring"
  configure_cmake -S "$src" -B "$work/build-$name" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" \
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

# The two libraries both platforms build the same way.

build_freetype() {
  src=$(fetch freetype)
  build freetype "$src" -DFT_DISABLE_ZLIB=TRUE -DFT_DISABLE_BZIP2=TRUE -DFT_DISABLE_PNG=TRUE \
    -DFT_DISABLE_HARFBUZZ=TRUE -DFT_DISABLE_BROTLI=TRUE
  licences FreeType "$src" LICENSE.TXT docs/FTL.TXT
}

# libFLAC alone; without the stack protector and fortified calls, which would need MinGW's libssp DLL.
build_flac() {
  src=$(fetch flac)
  build flac "$src" -DWITH_OGG=OFF -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF
  # FLAC 1.4.2's installed configuration asks for Ogg even when built without it.
  config=$prefix/lib/cmake/FLAC/flac-config.cmake
  grep -q '^if(NOT TARGET Ogg::ogg)' "$config" || fail "flac: $config no longer asks for Ogg; check the fix-up"
  sed -i '/^if(NOT TARGET Ogg::ogg)/,/^endif()/d' "$config"
  licences libFLAC "$src" COPYING.Xiph
}
