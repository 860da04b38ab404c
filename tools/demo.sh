#!/usr/bin/env bash
# The main job: installs what is missing, builds the add-in for Linux and as the Windows XLL, starts the reference
# server with the sample retail estate on 127.0.0.1, points the add-in at it through the registry, evaluates the
# sample sheet in the test host that plays Excel (Linux add-in, then the XLL under Wine), and plots the estate's shops
# on a map saved as PNG by both builds.
# Set VELTRANA_SKIP_SETUP=1 to skip the apt step.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
jobs="$(nproc 2>/dev/null || echo 2)"

if [ "${VELTRANA_SKIP_SETUP:-0}" != "1" ]; then
  bash tools/setup-debian.sh
fi
out="$root/build/demo"
mkdir -p "$out"
export VELTRANA_REGISTRY="$out/registry"
export APPDATA="$out/appdata"
mkdir -p "$APPDATA"

echo "== Building the Linux add-in and the Windows XLL =="
cmake --preset linux >/dev/null && cmake --build --preset linux -j "$jobs"
bash tools/build-libpng-mingw.sh build/win-deps
cmake --preset windows >/dev/null && cmake --build --preset windows -j "$jobs"
# The 64-bit XLL, for the release kit at the end.
bash tools/build-libpng-mingw.sh build/win64-deps x86_64
cmake --preset windows64 >/dev/null && cmake --build --preset windows64 -j "$jobs"

echo "== Starting the reference server with the sample estate =="
rm -rf "$out/server-data"
mkdir -p "$out/server-data"
coproc SERVER { exec build/linux/bin/vts-server --data "$out/server-data" --port 0 --no-discovery; }
server_pid=$SERVER_PID
export VELTRANA_WINEPREFIX="$out/wineprefix"
# shellcheck source=/dev/null
source tools/wine-env.sh build/win
cleanup() { kill "$server_pid" 2>/dev/null || true; veltrana_wine_stop; }
trap cleanup EXIT
read -r first <&"${SERVER[0]}"
echo "$first"
port="${first##*:}"
server_reg="HKCU\\Software\\Brantwell\\VeltranaExcel\\Server=127.0.0.1:$port"
# Local-network discovery, should the add-in use it, listens on this machine only.
discovery_reg="HKCU\\Software\\Brantwell\\VeltranaExcel\\DiscoveryInterfaces=127.0.0.1"

sheet=demo/sample.sheet
[ -f "$sheet" ] || sheet=demo/element.sheet

# Prints each result next to the formula that made it: "CELL<TAB>result" lines on stdin, the sheet as $1.
beside_formulas() {
  python3 -c '
import sys
formulas = {}
for line in open(sys.argv[1], encoding="utf-8"):
    cell, sep, content = line.strip().partition(": ")
    if sep and content.startswith("="):
        formulas[cell.split(":")[0]] = content  # an array formula is shown beside its first cell
for line in sys.stdin:
    cell, _, result = line.rstrip("\r\n").partition("\t")
    formula = formulas.get(cell, "")
    print(f"{cell:<5} {formula:<58} {result}")
' "$1"
}

echo "== $sheet in the Linux add-in (build/linux/bin/BrantwellVeltrana.so) =="
sed 's/@MODULE@/BrantwellVeltrana.so/' "$sheet" >"$out/sample-linux.sheet"
build/linux/bin/xlhost --reg "$server_reg" --reg "$discovery_reg" sheet "$out/sample-linux.sheet" | beside_formulas "$sheet"

echo "== $sheet in the Windows XLL under Wine (build/win/bin/BrantwellVeltrana.xll) =="
veltrana_wine_start
sed 's/@MODULE@/BrantwellVeltrana.xll/' "$sheet" >"$out/sample-windows.sheet"
tools/xlhost-wine --reg "$server_reg" --reg "$discovery_reg" sheet build/demo/sample-windows.sheet | beside_formulas "$sheet"

echo "== Plotting the estate's shops (demo/shops.sheet: town, floor area, street) =="
echo "Each dot is a town; its size is the floor area of the town's shops (column B, square metres; Auckland's"
echo "two shops add up): the largest area gets the plot's maximum dot size, the others a share of it in proportion."
# The server's New Zealand map definition names the towns, so the plot chooses it; its picture comes from
# the default server on first use and is cached in the data folder.
win_appdata="$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r' | sed -e 's|^C:|drive_c|' -e 's|\\|/|g')"
for folder in "$APPDATA/Brantwell/VTSExcel" "$WINEPREFIX/$win_appdata/Brantwell/VTSExcel"; do
  mkdir -p "$folder"
  curl -sf "http://127.0.0.1:$port/maps/nz.mapdef" -o "$folder/nz.mapdef"
done
VTS_MAP_PNG="$out/shops-linux.png" build/linux/bin/xlhost --reg "$server_reg" --reg "$discovery_reg" sheet demo/shops.sheet \
  --select A1:C16 --command BWLVT_PlotMap
VTS_MAP_PNG="Z:${out//\//\\}\\shops-windows.png" tools/xlhost-wine --reg "$server_reg" --reg "$discovery_reg" sheet demo/shops.sheet \
  --select A1:C16 --command BWLVT_PlotMap | tr -d '\r'
ls -l "$out"/shops-*.png
echo "Maps saved as $out/shops-linux.png and $out/shops-windows.png"

echo "== The release kit (tools/package.sh) =="
kit="$(bash tools/package.sh)"
unzip -l "$kit"
echo "Release kit: $kit"
