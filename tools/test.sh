#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the Linux workbench, the sanitizer build, the Windows XLL and the
# fuzz targets, then runs unit tests, corpus replays, host-driven tests (Linux, and the XLL under Wine) and a short
# fuzzing pass. Set VELTRANA_SKIP_SETUP=1 to skip the apt step, VELTRANA_FUZZ_SECONDS to change the fuzzing time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
jobs="$(nproc 2>/dev/null || echo 2)"
fuzz_seconds="${VELTRANA_FUZZ_SECONDS:-60}"

if [ "${VELTRANA_SKIP_SETUP:-0}" != "1" ]; then
  bash tools/setup-debian.sh
fi

step() { printf '\n== %s ==\n' "$*"; }

# Tests must never touch the user's own settings store.
export VELTRANA_REGISTRY="$root/build/test-registry"

step "Linux workbench"
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$jobs"
ctest --preset linux -j "$jobs"

step "Linux with ASan + UBSan"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=0 ctest --preset asan -j "$jobs"

step "Windows XLL under Wine"
bash tools/build-libpng-mingw.sh build/win-deps
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
# shellcheck source=/dev/null
source tools/wine-env.sh build/win
veltrana_wine_start
ctest --preset windows -j "$jobs"
veltrana_wine_stop

if [ -x tools/run-fuzzers.sh ] || [ -f tools/run-fuzzers.sh ]; then
  step "Fuzzing (${fuzz_seconds}s per target)"
  bash tools/run-fuzzers.sh build/fuzz "$fuzz_seconds"
fi

step "All tests passed"
