#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz) and runs each for a while from its seed
# corpus in fuzz/corpus/<target>. A finding stops with the input in build-fuzz/findings; keep it
# in the seed corpus once fixed.
#   scripts/fuzz.sh [seconds per target] [target...]   (default 5 seconds, every target)
# New inputs the fuzzer finds go to build-fuzz/corpus/<target>, not into the tree.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
shift || true
build_dir=${WARDMERE_FUZZ_BUILD_DIR:-build-fuzz}
scripts/deps.sh
if [ ! -f "$build_dir/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Quick -DWARDMERE_FUZZ=ON \
    -DWARDMERE_BUILD_TESTS=OFF -DWARDMERE_BUILD_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$build_dir" -j "$(nproc)" --target fuzzers
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(find "$build_dir/fuzz" -type f -name '*Fuzz' -perm -u+x -printf '%f\n' | sort)
fi
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$build_dir/findings"
for target in "${targets[@]}"; do
  exe=$(find "$build_dir/fuzz" -type f -name "$target" | head -1)
  [ -n "$exe" ] || { echo "fuzz: no target $target" >&2; exit 2; }
  seeds="fuzz/corpus/$target"
  work="$build_dir/corpus/$target"
  mkdir -p "$work" "$seeds"
  echo "fuzz: $target for ${seconds}s"
  # Every target gets a product root of its own; the seed corpus is only read.
  WARDMERE_ROOT="$root/$target" ASAN_OPTIONS="allocator_may_return_null=1:detect_leaks=1" \
    "$exe" -max_total_time="$seconds" -seed=1 -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
      -artifact_prefix="$build_dir/findings/$target-" "$work" "$seeds" 2>"$build_dir/findings/$target.log" || {
    tail -40 "$build_dir/findings/$target.log" >&2
    echo "fuzz: $target found a problem; input in $build_dir/findings/" >&2
    exit 1
  }
done
echo "fuzz: ${#targets[@]} targets ran ${seconds}s each without a finding"
