#!/usr/bin/env bash
# Installs everything the two builds, the test host under Wine and the tests need on a fresh Debian 12 machine.
# Safe to run again: apt skips what is already there.
set -euo pipefail
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

# deb-src lines for the libpng source package used by the cross build
if [ -f /etc/apt/sources.list.d/debian.sources ] && ! grep -q 'deb-src' /etc/apt/sources.list.d/debian.sources; then
  $SUDO sed -i 's/^Types: deb$/Types: deb deb-src/' /etc/apt/sources.list.d/debian.sources
fi
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends \
  build-essential cmake ninja-build pkg-config python3 clang libclang-rt-14-dev \
  libgtest-dev libgmock-dev libbenchmark-dev libpng-dev zlib1g-dev libcurl4-openssl-dev libsqlite3-dev sqlite3 libboost1.81-dev libcpp-httplib-dev libstb-dev \
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 libz-mingw-w64-dev \
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
  wine wine32:i386 wine64 fonts-wine zip unzip xvfb xauth dpkg-dev curl ca-certificates \
  iproute2 util-linux
