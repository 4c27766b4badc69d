#!/bin/sh
# Builds libsidplayfp from Debian's source package with clang under ASan and UBSan and with libFuzzer's coverage,
# once, so the synthesiser's fuzz target sees into the emulation a damaged tune drives, and its faults are
# reported where they happen; prints the prefix last:
#   prefix=$(scripts/fuzz-deps.sh | tail -n1)
# The prefix lives outside the clone, keyed like the web and Windows libraries (scripts/deps-lib.sh).
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
deps_lib=$here/scripts/deps-lib.sh
# shellcheck source=scripts/deps-lib.sh
. "$deps_lib"

deps_name=fuzz
cache=${VIMBRA_FUZZ_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/vimbra-invitation}
sources="libsidplayfp"
jobs=${JOBS:-$(nproc)}

deps_parse_args "$@"
need clang clang
need_common_tools

key_extra=$(dpkg-query -W -f '${Package} ${Version}\n' clang-14 libclang-rt-14-dev 2>/dev/null || true)

# As the web build configures it (scripts/web-deps.sh), natively: no gcrypt, no exsid, pkg-config blind.
build_sidplayfp() {
  src=$(fetch libsidplayfp)
  mkdir -p "$work/no-pkgconfig"
  flags="-O2 -g -fno-omit-frame-pointer -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined"
  say "libsidplayfp: configuring"
  (cd "$src" && PKG_CONFIG_LIBDIR="$work/no-pkgconfig" PKG_CONFIG_PATH="" CC=clang CXX=clang++ CFLAGS="$flags" \
    CXXFLAGS="$flags" LDFLAGS="-fsanitize=address,undefined" ./configure --prefix="$prefix" --disable-shared \
    --enable-static --without-gcrypt --without-exsid) \
    >"$work/libsidplayfp.log" 2>&1 || fail "libsidplayfp: configuring failed, see $work/libsidplayfp.log"
  say "libsidplayfp: building"
  (cd "$src" && make -j"$jobs" && make install) >>"$work/libsidplayfp.log" 2>&1 ||
    fail "libsidplayfp: building failed, see $work/libsidplayfp.log"
  licences libsidplayfp "$src" COPYING
}

mkdir -p "$cache"
deps_resolve
deps_begin
build_sidplayfp
deps_finish
