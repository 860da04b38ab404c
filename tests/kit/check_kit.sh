#!/usr/bin/env bash
# Checks the release kit: it unpacks into one folder with both XLLs, the places/ folder, the credits, the install
# text and a SHA-256 list that matches every file; and from that folder each XLL, loaded by the test host of its
# width under its own Wine prefix, geocodes "Tauranga" offline from the kit's place files.
# Usage: tests/kit/check_kit.sh KIT.zip WIN32_BUILD WIN64_BUILD
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
kit="$(realpath "$1")"
win32="$(realpath "$2")"
win64="$(realpath "$3")"
work="$(mktemp -d "${TMPDIR:-/tmp}/veltrana-kit.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

unzip -q "$kit" -d "$work"
folder="$(find "$work" -mindepth 1 -maxdepth 1 -type d)"
[ "$(basename "$folder")" = "$(basename "$kit" .zip)" ] || fail "the kit unpacks into $(basename "$folder")"
for f in BrantwellVeltrana.xll BrantwellVeltrana64.xll places/geoplace_all.txt places/CREDITS.txt CREDITS.txt \
         INSTALL.txt SHA256SUMS.txt; do
  [ -s "$folder/$f" ] || fail "$f missing from the kit"
done
grep -q "Natural Earth" "$folder/CREDITS.txt" || fail "CREDITS.txt does not credit Natural Earth"
grep -q "GeoNames" "$folder/CREDITS.txt" || fail "CREDITS.txt does not credit GeoNames"
(cd "$folder" && sha256sum --quiet -c SHA256SUMS.txt) || fail "SHA256SUMS.txt does not match the files"
listed="$(cut -d' ' -f3- "$folder/SHA256SUMS.txt" | LC_ALL=C sort)"
present="$(cd "$folder" && find . -type f ! -name SHA256SUMS.txt -printf '%P\n' | LC_ALL=C sort)"
[ "$listed" = "$present" ] || fail "SHA256SUMS.txt does not list exactly the kit's files"
echo "ok   kit contents and SHA-256 list"

# Each XLL from the kit's folder, with the host of its width copied in beside it (as Excel would be elsewhere).
geocode() {  # build xll
  local build="$1" xll="$2"
  cp "$build/bin/xlhost.exe" "$build/bin/XLCall32.dll" "$folder/"
  local out
  out="$(cd "$folder" && source "$root/tools/wine-env.sh" "$build" && veltrana_wine_start &&
         APPDATA="$work/appdata" wine xlhost.exe --addin "$xll" \
           --reg 'HKCU\Software\Brantwell\VeltranaExcel\DiscoveryInterfaces=none' eval \
           "=REGISTER(\"$xll\",\"BWLVT_GeoLocation\",\"RCCCCCCC\",\"GeoLocation\")" \
           '=GeoLocation("Tauranga")' '=GeoLocation("Tauranga","New Zealand",,,,,"country")' </dev/null | tr -d '\r'
         status=$?; veltrana_wine_stop; exit $status)"
  rm -f "$folder/xlhost.exe" "$folder/XLCall32.dll"
  local position country
  position="$(sed -n 2p <<<"$out")"
  country="$(sed -n 3p <<<"$out")"
  [[ "$position" =~ ^\"176\.[0-9]+E,37\.[0-9]+S\"$ ]] || fail "$xll geocodes Tauranga as $position"
  [ "$country" = '"New Zealand"' ] || fail "$xll names Tauranga's country $country"
  echo "ok   $xll from the kit geocodes Tauranga: $position"
}
geocode "$win64" BrantwellVeltrana64.xll
geocode "$win32" BrantwellVeltrana.xll
