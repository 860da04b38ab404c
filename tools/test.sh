#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the Linux workbench, the sanitizer builds (ASan + UBSan, and
# ThreadSanitizer), the 32-bit and 64-bit Windows XLLs and the fuzz targets, then runs unit tests, corpus replays,
# host-driven tests (Linux, and each XLL under its own Wine), the release kit's check and a short fuzzing pass.
# Every ctest step runs inside tools/net-guard.sh, so a test that sends anything beyond this machine fails the run.
# Set VELTRANA_SKIP_SETUP=1 to skip the apt step, VELTRANA_FUZZ_SECONDS to change the fuzzing time.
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

# Test runs may only talk to this machine (127.0.0.0/8) or to hosts in network namespaces they create themselves:
# each runs inside tools/net-guard.sh, which fails the step when anything was sent towards the network.
guarded() { bash tools/net-guard.sh "$@"; }

step "Linux workbench"
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$jobs"
guarded ctest --preset linux -j "$jobs"

step "Linux with ASan + UBSan"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
guarded env ASAN_OPTIONS=detect_leaks=0 ctest --preset asan -j "$jobs"

step "Linux with ThreadSanitizer"
# clang with -fsanitize=thread and the thread-safety analysis as errors; unit tests and the host tests (xlhost
# runs the add-in on several calculation threads). Every process the tests start writes its reports into one
# folder, so a race fails the step even in a process whose exit status no test looks at (the reference server).
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
tsan_reports="$root/build/tsan/reports"
rm -rf "$tsan_reports"
mkdir -p "$tsan_reports"
tsan_status=0
guarded env TSAN_OPTIONS="halt_on_error=1 log_path=$tsan_reports/race" ctest --preset tsan -j "$jobs" || tsan_status=$?
if compgen -G "$tsan_reports/race*" >/dev/null; then
  cat "$tsan_reports"/race*
  echo "ThreadSanitizer found races (reports above, kept in $tsan_reports)" >&2
  exit 1
fi
[ "$tsan_status" -eq 0 ] || exit "$tsan_status"

# Both Windows XLLs: the 32-bit one (build/win) in a 32-bit Wine prefix, the 64-bit one (build/win64) in a 64-bit
# prefix of its own; the same host-driven tests run against each. libpng's source is unpacked once for both.
for target in windows:win:i686 windows64:win64:x86_64; do
  IFS=: read -r preset build arch <<<"$target"
  step "Windows XLL ($preset) under Wine"
  bash tools/build-libpng-mingw.sh "build/$build-deps" "$arch"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  # Wine's sockets are made by its wineserver, so the server must start inside the guard's namespace too: one left
  # running outside (from an earlier run with this prefix) is stopped first.
  # One X server for the whole step (tools/with-display.sh): the tests that show windows use it; the others keep
  # VELTRANA_NO_DISPLAY, so nothing of theirs waits for a click.
  guarded bash tools/with-display.sh bash -c '
    export VELTRANA_SHARED_DISPLAY="$DISPLAY" VELTRANA_NO_DISPLAY=1
    source tools/wine-env.sh "build/$2"
    veltrana_wine_stop
    veltrana_wine_start
    status=0
    ctest --preset "$3" -j "$1" || status=$?
    veltrana_wine_stop
    exit "$status"' wine-tests "$jobs" "$build" "$preset"
done

step "Release kit"
kit="$(bash tools/package.sh build/win build/win64)"
guarded bash tests/kit/check_kit.sh "$kit" build/win build/win64

step "Dialogs under Wine: screenshots in build/screens"
guarded bash tools/screens.sh build/win

if [ -x tools/run-fuzzers.sh ] || [ -f tools/run-fuzzers.sh ]; then
  step "Fuzzing (${fuzz_seconds}s per target)"
  bash tools/run-fuzzers.sh build/fuzz "$fuzz_seconds"
fi

step "All tests passed"
