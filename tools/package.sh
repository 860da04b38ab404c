#!/usr/bin/env bash
# Builds the release kit build/dist/BrantwellVeltrana-<version>.zip from the two Windows builds (build/win and
# build/win64, built beforehand with the windows and windows64 presets): both XLLs, the places/ folder, the credits
# for the map pictures (Natural Earth) and the place data (GeoNames), an install text and a SHA-256 list of the files.
# The version is the one project() sets in CMakeLists.txt. Prints the zip's path.
# Usage: tools/package.sh [WIN32_BUILD] [WIN64_BUILD] [OUT_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
win32="$(realpath -m "${1:-$root/build/win}")"
win64="$(realpath -m "${2:-$root/build/win64}")"
out="$(realpath -m "${3:-$root/build/dist}")"

version="$(sed -n 's/^project(BrantwellVeltrana VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
[ -n "$version" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }
for xll in "$win32/bin/BrantwellVeltrana.xll" "$win64/bin/BrantwellVeltrana64.xll"; do
  [ -f "$xll" ] || { echo "missing $xll: build the windows and windows64 presets first" >&2; exit 1; }
done

name="BrantwellVeltrana-$version"
stage="$out/$name"
rm -rf "$stage" "$out/$name.zip"
mkdir -p "$stage"
cp "$win32/bin/BrantwellVeltrana.xll" "$win64/bin/BrantwellVeltrana64.xll" "$stage/"
cp -r "$root/resources/places" "$stage/places"
# The credits: the README's section (map pictures and place data), then the place data's own notice.
{
  echo "Credits"
  echo "======="
  echo
  sed -n '/^## Credits/,/^## /{/^## /d;p}' "$root/README.md" | sed '/./,$!d'
  echo
  cat "$root/resources/places/CREDITS.txt"
} >"$stage/CREDITS.txt"
sed "s/@VERSION@/$version/g" "$root/tools/kit/INSTALL.txt" >"$stage/INSTALL.txt"
# Line ends as Windows text files have them.
sed -i 's/$/\r/' "$stage/CREDITS.txt" "$stage/INSTALL.txt"
(cd "$stage" && find . -type f ! -name SHA256SUMS.txt -printf '%P\n' | LC_ALL=C sort | xargs -d '\n' sha256sum) \
  >"$stage/SHA256SUMS.txt"
(cd "$out" && zip -qrX "$name.zip" "$name")
echo "$out/$name.zip"
