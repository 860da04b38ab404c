# Sourced by the scripts that run a Windows build under Wine: a private prefix, no prompts, no display. The
# prefix is 32-bit for the 32-bit build (build/win) and 64-bit (wine64, which runs 32-bit programs too) for the
# 64-bit build (build/win64), told apart by the build's toolchain; VELTRANA_WINEARCH=win32|win64 overrides.
# Usage: source tools/wine-env.sh <build dir>
_veltrana_build="${1:-build/win}"
# VELTRANA_WINEPREFIX picks another prefix (the demo keeps its own, so its data folder never meets the tests').
export WINEPREFIX="${VELTRANA_WINEPREFIX:-$(cd "$_veltrana_build" && pwd)/wineprefix}"
if [ -n "${VELTRANA_WINEARCH:-}" ]; then
  export WINEARCH="$VELTRANA_WINEARCH"
elif grep -qs '^CMAKE_TOOLCHAIN_FILE.*x86_64' "$_veltrana_build/CMakeCache.txt"; then
  export WINEARCH=win64
else
  export WINEARCH=win32
fi
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# No display, unless the step shares one X server among all its programs (VELTRANA_SHARED_DISPLAY, see
# tools/with-display.sh): then every Wine program gets it, since Wine's desktop process takes the display of the
# program that happens to start it, and the tests that show windows need that to be a real one. Either way the
# add-in stays headless unless a test says otherwise: message boxes go to stderr with their caption, and the map
# window runs headless.
if [ -n "${VELTRANA_SHARED_DISPLAY:-}" ]; then
  export DISPLAY="$VELTRANA_SHARED_DISPLAY"
else
  unset DISPLAY
fi
export VELTRANA_NO_DISPLAY=1

# Creates the prefix once and leaves a wineserver running, so that tests neither pay its start-up each time nor
# leave a server holding ctest's output pipe.
veltrana_wine_start() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init >/dev/null 2>&1 || true
    # A fresh prefix has no persistent server yet, so waiting for wineboot's server to go cannot hang.
    wineserver -w
  fi
  # Exits 2 when a server for this prefix already runs; either way one runs afterwards.
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  # Windows shown on a test display (tools/with-display.sh: Xvfb, no window manager) are not left to a window
  # manager: Wine draws their title bars itself, with its caption button font, and closing a window does not
  # wait two seconds for a window manager to acknowledge it. Headless runs are unaffected.
  if ! grep -qs '"Managed"="N"' "$WINEPREFIX/user.reg"; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1 || true
  fi
  local fonts="$WINEPREFIX/drive_c/windows/Fonts"
  if [ -f /usr/share/wine/fonts/marlett.ttf ] && [ -d "$fonts" ] && [ ! -f "$fonts/marlett.ttf" ]; then
    cp /usr/share/wine/fonts/marlett.ttf "$fonts/"
  fi
}

veltrana_wine_stop() {
  wineserver -k >/dev/null 2>&1 || true
}
