#!/usr/bin/env bash
# Pictures of the add-in's dialogs as Windows shows them. Builds nothing: with the Windows build in build/win
# (or the folder given), runs each tests/ui/screens/*.ui script through xlhost.exe and the real XLL under Wine,
# on a display of its own (tools/with-display.sh), from build/screens/, where the scripts' `shot` lines write
# their PNGs. A script runs as
#   xlhost.exe --ui SCRIPT sheet tests/ui/screens/empty.sheet --command fSetupServer
# unless a line "# xlhost: ARGS" in it gives other arguments after the script. Fails when a script fails or a
# picture it names is missing or not a PNG.
# Usage: tools/screens.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
# One X server for every script (tools/with-display.sh says why).
if [ -z "${VELTRANA_SHARED_DISPLAY:-}" ]; then
  exec bash tools/with-display.sh bash -c 'VELTRANA_SHARED_DISPLAY="$DISPLAY" exec bash "$0" "$@"' "$0" "$@"
fi
build="$(realpath -m "${1:-build/win}")"
out="$root/build/screens"
scripts_dir="$root/tests/ui/screens"

for needed in "$build/bin/xlhost.exe" "$build/bin/BrantwellVeltrana.xll" "$build/bin/XLCall32.dll"; do
  if [ ! -f "$needed" ]; then
    echo "screens: $needed is missing (build the windows preset first)" >&2
    exit 1
  fi
done
shopt -s nullglob
scripts=("$scripts_dir"/*.ui)
if [ "${#scripts[@]}" -eq 0 ]; then
  echo "screens: no scripts in $scripts_dir" >&2
  exit 1
fi

# A prefix of its own, so that the pictures do not depend on settings the tests left in the shared one.
export VELTRANA_WINEPREFIX="$build/screens-wineprefix"
# shellcheck source=/dev/null
source tools/wine-env.sh "$build"
trap veltrana_wine_stop EXIT
veltrana_wine_start

rm -rf "$out"
mkdir -p "$out"
# Wine does not translate Unix paths in arguments: pass them as Z:\...
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# A server that takes its time: it accepts, holds the connection for ten seconds and closes it, so that the
# status window of a catalogue scan stays up long enough to be pictured. Only on 127.0.0.1.
slow_port_file="$(mktemp)"
python3 - "$slow_port_file" <<'PY' &
import socket, sys, threading, time
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(8)
with open(sys.argv[1], "w") as f:
    f.write(str(listener.getsockname()[1]))
def hold(connection):
    time.sleep(10)
    connection.close()
while True:
    connection, _ = listener.accept()
    threading.Thread(target=hold, args=(connection,), daemon=True).start()
PY
slow_pid=$!
trap 'kill "$slow_pid" 2>/dev/null || true; veltrana_wine_stop' EXIT
for _ in $(seq 50); do [ -s "$slow_port_file" ] && break; sleep 0.1; done
slow="127.0.0.1:$(cat "$slow_port_file")"
rm -f "$slow_port_file"

# Every script sees the same servers; discovery listens on the loopback interface only.
key='HKCU\Software\Brantwell\VeltranaExcel'
settings=(
  --reg "$key\DiscoveryInterfaces=127.0.0.1"
  --reg "$key\Server=$slow"
  --reg "$key\Server.1=$slow" --reg "$key\Server.1.d=Head office reports"
  --reg "$key\Server.2=127.0.0.1:7072" --reg "$key\Server.2.d=Store 12 (Tauranga)"
)

failed=0
for script in "${scripts[@]}"; do
  name="$(basename "$script" .ui)"
  args="$(sed -n 's/^# xlhost: //p' "$script" | head -n 1)"
  if [ -z "$args" ]; then
    args="sheet $(winpath "$scripts_dir/empty.sheet") --command fSetupServer"
  fi
  # "@SLOW@" in a script stands for the slow server's address.
  steps="$out/$name.steps.ui"
  sed "s/@SLOW@/$slow/g" "$script" >"$steps"
  echo "== $name"
  status=0
  # shellcheck disable=SC2086  # the arguments are words of the script's own line
  (cd "$out" && bash "$root/tools/with-display.sh" wine "$build/bin/xlhost.exe" "${settings[@]}" \
      --ui "$(winpath "$steps")" $args) </dev/null >"$out/$name.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "screens: $name failed (exit $status):" >&2
    sed 's/^/  /' "$out/$name.log" >&2
    failed=1
  fi
  while read -r shot; do
    if [ ! -s "$out/$shot" ] || [ "$(head -c 8 "$out/$shot" | od -An -tx1 | tr -d ' \n')" != "89504e470d0a1a0a" ]; then
      echo "screens: $name did not make $shot" >&2
      failed=1
    else
      echo "   $out/$shot"
    fi
  done < <(sed -n 's/^[[:space:]]*shot[[:space:]]\{1,\}\([^[:space:]]\{1,\}\).*/\1/p' "$script")
done
exit "$failed"
