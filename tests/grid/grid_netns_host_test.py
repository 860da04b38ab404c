#!/usr/bin/env python3
"""The discovery grid through real network interfaces, inside a network namespace this test makes for itself.

    grid_netns_host_test.py --xlhost PATH --addin PATH --server PATH [--wine]

The namespace holds two veth pairs, vgA1-vgB1 (10.254.1.1 - 10.254.1.2) and vgA2-vgB2 (10.254.2.1 - 10.254.2.2),
and nothing else but its own loopback interface: nothing sent there can reach any other network. The reference
server announces itself through the B ends (--discovery-interface), the add-in listens on the A ends
("DiscoveryInterfaces"), so every datagram between them crosses a veth pair. The server only answers datagrams
from its own machine's addresses, which is why both ends live in one namespace (and why the B ends accept
datagrams from a local source address). A packet reader on the B ends counts the probes and requests that
arrive there: with two interfaces each goes out twice, once through each.

Needs root and `ip` (iproute2); exits 77 (skipped) otherwise, and under Wine, whose sockets are made by the
wineserver in the namespace it was started in, not in the test's. The namespace is removed however the test ends.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import textwrap
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from host_support import Checks, Host, SKIPPED, Server, host_options  # noqa: E402

PAIRS = [("vgA1", "vgB1", "10.254.1.1", "10.254.1.2"), ("vgA2", "vgB2", "10.254.2.1", "10.254.2.2")]
GRID_PINBOARD = '=Pinboard("estate.shops",,,,,,,,,"grid")'

# Counts, per interface, the discovery datagrams that arrive there (not those it sends), until SIGTERM; then
# prints "interface kind count" lines. Kinds: the 8-byte probes by name, records by their type.
COUNTER = textwrap.dedent(r'''
    import select, signal, socket, struct, sys
    names = sys.argv[1:]
    socks = {}
    for name in names:
        s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(0x0800))
        s.bind((name, 0))
        socks[s] = name
    counts = {}
    def take(s):
        frame, where = s.recvfrom(65536)
        if where[2] == socket.PACKET_OUTGOING or len(frame) < 14 + 20 + 8:
            return
        ip = frame[14:]
        head = (ip[0] & 15) * 4
        if ip[9] != 17 or ip[16:20] != bytes([239, 192, 6, 99]):
            return
        payload = ip[head + 8:]
        if payload[:4] != b"KEXO" or len(payload) < 8:
            return
        kind = payload[4:8].decode("latin-1")
        key = (socks[s], kind)
        counts[key] = counts.get(key, 0) + 1
    def stop(*_):
        for s in socks:
            s.setblocking(False)
            try:
                while True:
                    take(s)
            except (BlockingIOError, InterruptedError):
                pass
        for (name, kind), n in sorted(counts.items()):
            print(name, kind, n, flush=True)
        sys.exit(0)
    signal.signal(signal.SIGTERM, stop)
    print("ready", flush=True)
    while True:
        for s in select.select(list(socks), [], [])[0]:
            take(s)
''')


def sh(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


class Namespace:
    def __init__(self):
        self.name = f"vtsgrid{os.getpid()}"
        sh("ip", "netns", "add", self.name)
        try:
            self.prefix = ["ip", "netns", "exec", self.name]
            self.run("ip", "link", "set", "lo", "up")
            for a, b, _, _ in PAIRS:
                self.run("ip", "link", "add", a, "type", "veth", "peer", "name", b)
            for link in ["all", "default"] + [x for a, b, _, _ in PAIRS for x in (a, b)]:
                # No IPv6 chatter; datagrams whose source is another local address are taken, not dropped as
                # martians (the two ends of each pair are both this namespace's).
                self.sysctl(f"net.ipv6.conf.{link}.disable_ipv6", 1)
                self.sysctl(f"net.ipv4.conf.{link}.accept_local", 1)
                self.sysctl(f"net.ipv4.conf.{link}.rp_filter", 0)
            for a, b, address_a, address_b in PAIRS:
                self.run("ip", "addr", "add", f"{address_a}/24", "dev", a)
                self.run("ip", "addr", "add", f"{address_b}/24", "dev", b)
                self.run("ip", "link", "set", a, "up")
                self.run("ip", "link", "set", b, "up")
        except BaseException:
            self.remove()
            raise

    def run(self, *command):
        sh(*self.prefix, *command)

    def sysctl(self, key, value):
        path = "/proc/sys/" + key.replace(".", "/")
        self.run("sh", "-c", f"[ ! -w {path} ] || echo {value} > {path}")

    def remove(self):
        subprocess.run(["ip", "netns", "del", self.name], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Counter:
    def __init__(self, namespace, interfaces):
        self.process = subprocess.Popen([*namespace.prefix, sys.executable, "-c", COUNTER, *interfaces],
                                        stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "ready":
            raise SystemExit("the packet counter did not start")

    def stop(self):
        """{(interface, kind): count}"""
        self.process.send_signal(signal.SIGTERM)
        out, _ = self.process.communicate(timeout=30)
        counts = {}
        for line in out.splitlines():
            name, kind, n = line.split()
            counts[(name, kind)] = int(n)
        return counts


def case(checks, host, namespace, server_binary, name, server_addresses, client_addresses, expected, value="16"):
    """Starts the server on server_addresses, runs the grid formula with the add-in on client_addresses, compares
    its value and the datagrams counted on the B ends with expected {(interface, kind): count}."""
    extra = [x for a in server_addresses for x in ("--discovery-interface", a)]
    server = Server(server_binary, extra, discovery=True, prefix=namespace.prefix)
    counter = None
    problems = []
    try:
        server.process.stdout.readline()  # the discovery line: the sockets are open
        counter = Counter(namespace, [b for _, b, _, _ in PAIRS])
        settings = {"DiscoveryInterfaces": ";".join(client_addresses), "RequestTimeout": "20" if value == "16" else "2"}
        run = host.run(settings, [GRID_PINBOARD], prefix=namespace.prefix)
        problems += checks.run_problems(run)
        problems += checks.compare(GRID_PINBOARD, [value], run.out)
        time.sleep(0.2)  # datagrams still on their way through the veth pairs
    finally:
        counts = counter.stop() if counter else {}
        server.stop()
    for key, n in expected.items():
        if counts.get(key, 0) != n:
            problems.append(f"{key[1]} datagrams arriving on {key[0]}: expected {n}, counted {counts.get(key, 0)}")
    checks.report(name, problems, "")


def main():
    options = host_options()
    if options is None:
        return SKIPPED
    if options.wine:
        print("under Wine the add-in's sockets belong to the wineserver's namespace: skipped")
        return SKIPPED
    if os.geteuid() != 0 or shutil.which("ip") is None:
        print("network namespaces need root and ip (iproute2): skipped")
        return SKIPPED
    try:
        namespace = Namespace()
    except subprocess.CalledProcessError as e:
        print(f"cannot make a network namespace ({e.stderr.decode(errors='replace').strip()}): skipped")
        return SKIPPED

    host = Host(options.xlhost, options.addin, options.wine)
    checks = Checks()
    try:
        (_, b1, a1, s1), (_, b2, a2, s2) = PAIRS
        case(checks, host, namespace, options.server, "one interface: probe and request go out through it",
             [s1], [a1], {(b1, "IDQY"): 1, (b1, "QRYR"): 1, (b2, "IDQY"): 0, (b2, "QRYR"): 0})
        case(checks, host, namespace, options.server, "two interfaces: each probe and request goes out twice",
             [s1, s2], [a1, a2], {(b1, "IDQY"): 1, (b1, "QRYR"): 1, (b2, "IDQY"): 1, (b2, "QRYR"): 1})
        case(checks, host, namespace, options.server, "the server on the other interface only: answered there",
             [s2], [a1, a2], {(b1, "QRYR"): 1, (b2, "QRYR"): 1})
        case(checks, host, namespace, options.server, "a server on another interface than the add-in's is not heard",
             [s2], [a1], {(b1, "QRYR"): 1, (b2, "QRYR"): 0}, value="#N/A")
    finally:
        namespace.remove()
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
