#!/usr/bin/env bash
# Builds a static libpng for a Windows cross build from Debian's source package, with the MinGW toolchain of
# the target (i686: 32-bit, the default; x86_64: 64-bit), and installs it into a prefix (default build/win-deps,
# build/win64-deps for x86_64). zlib comes from libz-mingw-w64-dev. The source package is unpacked once, in
# build/libpng-src, and shared by both targets. Skips the work when the prefix already holds the library.
# Configure the windows (windows64) preset afterwards with -DVELTRANA_WIN_PREFIX=<prefix>.
# Usage: tools/build-libpng-mingw.sh [PREFIX] [i686|x86_64]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
arch="${2:-i686}"
case "$arch" in
  i686) default_prefix="$root/build/win-deps" ;;
  x86_64) default_prefix="$root/build/win64-deps" ;;
  *) echo "unknown target $arch (i686 or x86_64)" >&2; exit 2 ;;
esac
prefix="$(realpath -m "${1:-$default_prefix}")"

if [ -f "$prefix/lib/libpng16.a" ] || [ -f "$prefix/lib/libpng.a" ]; then
  echo "libpng already built in $prefix"
  exit 0
fi
if [ ! -f "/usr/$arch-w64-mingw32/lib/libz.a" ]; then
  echo "zlib for MinGW is missing: apt-get install libz-mingw-w64-dev" >&2
  exit 1
fi

work="$root/build/libpng-src"
mkdir -p "$work"
cd "$work"
srcdir="$(find . -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)"
if [ -z "$srcdir" ]; then
  # The newest version may be missing from the security pool: try each, newest first.
  for v in $(apt-cache showsrc libpng1.6 | sed -n 's/^Version: //p' | sort -urV); do
    if apt-get source --download-only -q "libpng1.6=$v" >/dev/null 2>&1 && dpkg-source -x "libpng1.6_${v#*:}.dsc" >/dev/null; then
      break
    fi
  done
  srcdir="$(find . -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)"
fi
if [ -z "$srcdir" ]; then
  echo "could not fetch Debian's libpng1.6 source package (are deb-src lines enabled?)" >&2
  exit 1
fi

build="$prefix/build-$arch"
cmake -S "$work/$srcdir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-$arch.cmake" \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DPNG_TOOLS=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF >/dev/null
cmake --build "$build" -j 2 >/dev/null
cmake --install "$build" >/dev/null
echo "libpng installed in $prefix"
