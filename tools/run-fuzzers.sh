#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, ASan + UBSan) into a build folder and runs every fuzz
# target for a number of seconds each, starting from its seed corpus. New inputs go to a scratch
# corpus inside the build folder, so the seed corpora in the source tree stay as they are.
#
#   tools/run-fuzzers.sh <build-dir> [seconds-per-target=60]
#
# Exits non-zero when the build fails or any target finds a crash; reproducers are left in
# <build-dir>/fuzz-findings/<target>/.
set -euo pipefail

if [[ $# -lt 1 ]]; then
  echo "usage: $0 <build-dir> [seconds-per-target]" >&2
  exit 2
fi
build_dir=$1
seconds=${2:-60}
source_dir=$(cd "$(dirname "$0")/.." && pwd)

cmake -S "$source_dir" -B "$build_dir" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVELTRANA_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug
# Only the fuzz targets (the binaries that land in <build-dir>/fuzz/) are built.
mapfile -t targets < <(ninja -C "$build_dir" -t targets all | sed -n 's#^\(fuzz/[^:]*\):.*#\1#p')
if [[ ${#targets[@]} -eq 0 ]]; then
  echo "no fuzz targets in $build_dir" >&2
  exit 1
fi
ninja -C "$build_dir" -j"${VELTRANA_JOBS:-2}" "${targets[@]}"

# Each fuzz target's seed corpus folder is recorded at configure time in fuzz/<target>.corpus.
status=0
shopt -s nullglob
for target in "$build_dir"/fuzz/*; do
  [[ -x $target && -f $target && $target != *.corpus ]] || continue
  name=$(basename "$target")
  seeds=""
  if [[ -f "$build_dir/fuzz/$name.corpus" ]]; then
    seeds=$(head -n1 "$build_dir/fuzz/$name.corpus")
    [[ -d $seeds ]] || seeds=""
  fi
  scratch="$build_dir/fuzz-corpus/$name"
  findings="$build_dir/fuzz-findings/$name"
  mkdir -p "$scratch" "$findings"
  echo "== $name for ${seconds}s (seeds: ${seeds:-none})"
  if ! "$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/" \
      "$scratch" ${seeds:+"$seeds"}; then
    echo "!! $name found a failure; reproducers in $findings" >&2
    status=1
  fi
done
exit $status
