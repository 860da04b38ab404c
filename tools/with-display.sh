#!/usr/bin/env bash
# Runs a command with a display of its own: starts Xvfb on a free display number (Xvfb picks it), exports
# DISPLAY, drops VELTRANA_NO_DISPLAY (so the add-in shows real windows) and runs the command; Xvfb is stopped
# by its pid afterwards, whatever the command did. Answers the command's exit status.
# Usage: tools/with-display.sh CMD [ARG...]
set -euo pipefail
if [ "$#" -eq 0 ]; then
  echo "usage: $0 CMD [ARG...]" >&2
  exit 2
fi
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "with-display: Xvfb is missing (apt-get install xvfb)" >&2
  exit 1
fi

# Under a shared display (VELTRANA_SHARED_DISPLAY, set by the test steps that run many Wine programs), use it: Wine
# keeps one desktop process per prefix, attached to the display of the program that started it, and that process
# dies with its X server, so a display per program would leave the next program a dying desktop.
if [ -n "${VELTRANA_SHARED_DISPLAY:-}" ]; then
  export DISPLAY="$VELTRANA_SHARED_DISPLAY"
  unset VELTRANA_NO_DISPLAY
  exec "$@"
fi

numbers="$(mktemp "${TMPDIR:-/tmp}/with-display.XXXXXX")"
xvfb_pid=""
stop_display() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -f "$numbers"
}
trap stop_display EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# -displayfd: Xvfb takes the first free number and writes it once it accepts connections. Its output goes
# nowhere, so that no pipe of the caller's (ctest's) stays open behind it.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$numbers" </dev/null >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 200); do
  [ -s "$numbers" ] && break
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "with-display: Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.05
done
if [ ! -s "$numbers" ]; then
  echo "with-display: Xvfb did not answer within 10 s" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$numbers" | tr -d '[:space:]')"
unset VELTRANA_NO_DISPLAY

status=0
"$@" || status=$?
exit "$status"
