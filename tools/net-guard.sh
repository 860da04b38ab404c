#!/usr/bin/env bash
# Runs a command where nothing it sends can leave this machine unnoticed, and fails when it tried.
#
#     tools/net-guard.sh COMMAND [ARG]...
#
# The command runs in a fresh network namespace of its own. There, `lo` is up (127.0.0.1) and "vguard0", one end of
# a veth pair whose other end "vguard1" stays in the namespace with no address (a dummy interface would do, but not
# every kernel has one), carries the default route (10.253.0.1/24, the gateway's link address fixed so no address
# resolution is needed; IPv6 off on both ends so they send no solicitations of their own): it stands in for the
# network. Whatever the command sends beyond this machine goes into vguard0 and is counted there, and reaches no one.
# Afterwards the guard reads vguard0's transmit count: if it moved, it prints the count and the first packets
# (caught by a small packet reader on vguard0) and exits 1.
# Otherwise it exits with the command's status. Multicast and broadcast sent without naming an interface take the
# default route too, so they are caught as well. IPv6 has no route in the namespace: such sends fail at once.
#
# Needs root for the namespace (runs `sudo unshare` otherwise, then drops back to the caller's user for COMMAND),
# `unshare` and `setpriv` (util-linux), `ip` (iproute2) and python3.
set -euo pipefail

readonly guard_if=vguard0 guard_peer=vguard1
readonly guard_address=10.253.0.1/24
readonly guard_gateway=10.253.0.254

if [ "${1:-}" != "--inside" ]; then
  if [ "$#" -eq 0 ]; then
    echo "usage: tools/net-guard.sh COMMAND [ARG]..." >&2
    exit 2
  fi
  self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
  if [ "$(id -u)" -eq 0 ]; then
    exec unshare --net -- bash "$self" --inside "" "$@"
  fi
  exec sudo --preserve-env unshare --net -- bash "$self" --inside "$(id -u):$(id -g)" "$@"
fi
shift
run_as="$1"
shift

say() { printf 'net-guard: %s\n' "$*" >&2; }

ip link set lo up
ip link add "$guard_if" type veth peer name "$guard_peer"
# Before the links go up, so they never send router solicitations, neighbour discovery or listener reports.
for link in "$guard_if" "$guard_peer"; do
  if [ -w "/proc/sys/net/ipv6/conf/$link/disable_ipv6" ]; then
    echo 1 >"/proc/sys/net/ipv6/conf/$link/disable_ipv6"
  fi
done
ip addr add "$guard_address" dev "$guard_if"
ip link set "$guard_peer" up
ip link set "$guard_if" up
ip neigh replace "$guard_gateway" lladdr 02:00:0a:fd:00:fe dev "$guard_if" nud permanent
ip route add default via "$guard_gateway" dev "$guard_if"

# A packet reader on vguard0 that keeps the first packets' addresses for the message; it says "ready" once bound.
capture="$(mktemp -d /tmp/net-guard-XXXXXX)"
reader_pid=""
cleanup() {
  if [ -n "$reader_pid" ]; then kill "$reader_pid" 2>/dev/null || true; wait "$reader_pid" 2>/dev/null || true; fi
  rm -rf "$capture"
}
trap cleanup EXIT
mkfifo "$capture/ready"
python3 - "$guard_if" "$capture/packets" >"$capture/ready" 2>/dev/null <<'PY' &
import signal, socket, struct, sys
interface, out_path = sys.argv[1], sys.argv[2]
names = {1: "icmp", 2: "igmp", 6: "tcp", 17: "udp"}
lines = []

def describe(frame):
    kind = struct.unpack("!H", frame[12:14])[0]
    if kind != 0x0800 or len(frame) < 34:
        return f"ethertype 0x{kind:04x}, {len(frame)} bytes"
    ip = frame[14:]
    proto, src, dst = ip[9], socket.inet_ntoa(ip[12:16]), socket.inet_ntoa(ip[16:20])
    head = (ip[0] & 15) * 4
    if proto in (6, 17) and len(ip) >= head + 4:
        sport, dport = struct.unpack("!HH", ip[head:head + 4])
        src, dst = f"{src}:{sport}", f"{dst}:{dport}"
    return f"{names.get(proto, 'ip protocol %d' % proto)} {src} -> {dst}, {len(ip)} bytes"

def keep(frame):
    if len(lines) < 20:
        lines.append(describe(frame) + "\n")

def stop(*_):
    s.setblocking(False)
    try:
        while True:
            keep(s.recv(65536))
    except OSError:
        pass
    with open(out_path, "w") as out:
        out.write("".join(lines))
    sys.exit(0)

s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(0x0003))  # every protocol
s.bind((interface, 0))
signal.signal(signal.SIGTERM, stop)
print("ready", flush=True)
while True:
    keep(s.recv(65536))
PY
reader_pid=$!
if ! read -r -t 10 _ <"$capture/ready"; then
  say "the packet reader did not start; only the count will be reported"
fi

# /proc/net/dev follows the reader's namespace (sysfs would show the one it was mounted in): field 10 after the
# interface name is its transmitted packets.
tx_packets() { sed -n "s/^ *$guard_if: *//p" /proc/net/dev | awk '{ print $10 }'; }
before="$(tx_packets)"
status=0
if [ -n "$run_as" ]; then
  setpriv --reuid="${run_as%%:*}" --regid="${run_as##*:}" --init-groups -- "$@" || status=$?
else
  "$@" || status=$?
fi
after="$(tx_packets)"

if [ "$after" -ne "$before" ]; then
  kill "$reader_pid" 2>/dev/null || true
  wait "$reader_pid" 2>/dev/null || true
  reader_pid=""
  say "FAILED: $((after - before)) packet(s) left through $guard_if (tx_packets $before -> $after): something sent"
  say "beyond 127.0.0.0/8 outside a network namespace of its own. First packets:"
  if [ -s "$capture/packets" ]; then sed 's/^/net-guard:   /' "$capture/packets" >&2; else say "  (not captured)"; fi
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
