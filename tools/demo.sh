#!/usr/bin/env bash
# The main job: installs what is missing, builds the add-in for Linux and as the Windows XLL, loads it in the test
# host that plays Excel and evaluates a small sample of worksheet formulas on both builds.
# Set VELTRANA_SKIP_SETUP=1 to skip the apt step.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
jobs="$(nproc 2>/dev/null || echo 2)"

if [ "${VELTRANA_SKIP_SETUP:-0}" != "1" ]; then
  bash tools/setup-debian.sh
fi
export VELTRANA_REGISTRY="${VELTRANA_REGISTRY:-$root/build/demo-registry}"

cmake --preset linux >/dev/null && cmake --build --preset linux -j "$jobs"
bash tools/build-libpng-mingw.sh build/win-deps
cmake --preset windows >/dev/null && cmake --build --preset windows -j "$jobs"

formulas=(
  '=Element("a,b,c",2)'
  '=Element("a,b,c",-1)'
  '=Element("a;b,c",2,";")'
  '=Element("a,b,c",4,,"none")'
  '=Element(42,1)'
)

echo "== Linux add-in (build/linux/bin/BrantwellVeltrana.so) =="
for f in "${formulas[@]}"; do printf '%-32s ' "$f"; build/linux/bin/xlhost eval "$f"; done

echo "== Windows XLL under Wine (build/win/bin/BrantwellVeltrana.xll) =="
# shellcheck source=/dev/null
source tools/wine-env.sh build/win
veltrana_wine_start
for f in "${formulas[@]}"; do printf '%-32s ' "$f"; tools/xlhost-wine eval "$f" | tr -d '\r'; done
veltrana_wine_stop
