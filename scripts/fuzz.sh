#!/bin/sh
# Runs each fuzz target under libFuzzer (clang, ASan, UBSan) for a fixed budget, from its committed corpus
# (tests/fuzz/corpus/NAME, left as it is: what the run finds new goes to build-fuzz/work/NAME). A finding
# ends the run with its input in build-fuzz/findings/NAME/; add it to the corpus once it is mended.
# FUZZ_SECONDS sets the budget per target (60).
set -eu
cd "$(dirname "$0")/.."
budget=${FUZZ_SECONDS:-60}
# libsidplayfp built for fuzzing (cached outside the clone), so the synthesiser's target sees into the emulation.
prefix=$(scripts/fuzz-deps.sh | tail -n1)
if [ -f build-fuzz/CMakeCache.txt ] && ! grep -q "^CMAKE_PREFIX_PATH:[A-Z]*=$prefix\$" build-fuzz/CMakeCache.txt; then
  rm build-fuzz/CMakeCache.txt
fi
PKG_CONFIG_PATH="$prefix/lib/pkgconfig" cmake -S tests/fuzz -B build-fuzz -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build build-fuzz -j"${JOBS:-$(nproc)}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for target in options iso_time score synth; do
  work="build-fuzz/work/$target"
  findings="build-fuzz/findings/$target"
  mkdir -p "$work" "$findings"
  log="build-fuzz/$target.log"
  echo "fuzz.sh: $target for ${budget} s"
  if ! "build-fuzz/${target}_fuzz" -max_total_time="$budget" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$work" "tests/fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz.sh: $target found a fault; its input is in $findings/" >&2
    exit 1
  fi
  # The last status line (executions, coverage, features, corpus) and the run's totals.
  grep -E '^#[0-9]+' "$log" | tail -n 1
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log" | tr '\n' ' '
  echo
done
