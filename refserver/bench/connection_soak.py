#!/usr/bin/env python3
"""Descriptor and memory soak of vts-server: its open descriptors (/proc/PID/fd) and resident memory (VmRSS)
before and after a burst of short connections on 127.0.0.1, some sending garbage, some closing mid-request, some
stalling mid-request (left to the idle time-out), most asking something ordinary. Prints the figures; a measurement,
not a test (nothing is asserted). Bounded: N connections, then one idle time-out, then it stops the server.

    refserver/bench/connection_soak.py build/linux/bin/vts-server [--connections 2000] [--idle-timeout 2] [--rounds 3]
"""
import argparse
import os
import socket
import struct
import subprocess
import tempfile
import threading
import time


def le32(v):
    return struct.pack("<I", v)


def record(kind, fields):
    return kind.encode() + le32(8 + len(fields)) + fields


def text(field_id, value):
    value = value.encode()
    return b"t" + bytes([field_id, len(value)]) + value


PINB = record("PINB", text(19, "estate.shops") + text(20, ""))
HTTP_GET = b"GET /KEXO/PINB?19=estate.shops&20= HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"

# (name, bytes sent, what then: "answer" reads to the end, "close" closes at once, "stall" leaves it open)
KINDS = [
    ("native", b"KEX?", "answer"),
    ("native", b"KEXO" + PINB, "record"),
    ("http", HTTP_GET, "answer"),
    ("garbage", b"GARBAGE\r\n\r\n", "answer"),
    ("bad version", b"GET / HTTP/2\r\n\r\n", "answer"),
    ("no colon", b"GET / HTTP/1.1\r\nNoColon\r\n\r\n", "answer"),
    ("long head", b"GET / HTTP/1.1\r\nX-A: " + b"a" * 70000 + b"\r\n\r\n", "answer"),
    ("native cut", b"KEXO" + PINB[:10], "close"),
    ("http cut", HTTP_GET[:30], "close"),
    ("native", b"KEXO" + PINB, "record"),
    ("http", HTTP_GET, "answer"),
    ("stall", b"KEXO" + PINB[:10], "stall"),
]


def descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return -1


def one(port, kind, stalled, lock):
    """One connection; True when the server answered (or, for a cut or stalled request, nothing went wrong)."""
    _, payload, then = kind
    try:
        s = socket.create_connection(("127.0.0.1", port), timeout=10)
    except OSError:
        return False
    ok = True
    try:
        s.sendall(payload)
        if then == "stall":
            with lock:
                stalled.append(s)
            return True
        got = b""
        if then == "record":
            while len(got) < 14:
                chunk = s.recv(4096)
                if not chunk:
                    break
                got += chunk
            ok = got.startswith(b"PINR")
        elif then == "answer":
            if payload == b"KEX?":
                got = s.recv(4)
                ok = got == b"KEXC"
            else:
                while True:
                    chunk = s.recv(65536)
                    if not chunk:
                        break
                    got += chunk
                ok = got.startswith(b"HTTP/1.1 ")
    except OSError:
        ok = False
    s.close()
    return ok


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--connections", type=int, default=2000)
    ap.add_argument("--idle-timeout", type=float, default=2.0)
    ap.add_argument("--workers", type=int, default=8)
    ap.add_argument("--rounds", type=int, default=3, help="bursts one after another, to tell a plateau from a leak")
    args = ap.parse_args()

    with tempfile.TemporaryDirectory(prefix="vts-soak-") as data:
        server = subprocess.Popen([args.binary, "--data", data, "--port", "0", "--no-discovery",
                                   "--idle-timeout", str(args.idle_timeout)], stdout=subprocess.PIPE, text=True)
        try:
            port = int(server.stdout.readline().strip().rsplit(":", 1)[1])
            stalled, lock = [], threading.Lock()
            for i in range(50):  # warm-up: the first answers allocate what every later one reuses
                one(port, KINDS[i % 3], stalled, lock)
            time.sleep(0.5)
            fd0, rss0 = descriptors(server.pid), rss_kib(server.pid)

            print(f"before:        descriptors {fd0:4d}, VmRSS {rss0} KiB")
            for round_number in range(1, args.rounds + 1):
                stalled.clear()
                counts = {}
                failed = [0]
                next_index = [0]

                def worker():
                    while True:
                        with lock:
                            i = next_index[0]
                            if i >= args.connections:
                                return
                            next_index[0] += 1
                            kind = KINDS[i % len(KINDS)]
                            counts[kind[0]] = counts.get(kind[0], 0) + 1
                        if not one(port, kind, stalled, lock):
                            with lock:
                                failed[0] += 1

                start = time.monotonic()
                threads = [threading.Thread(target=worker) for _ in range(args.workers)]
                for t in threads:
                    t.start()
                for t in threads:
                    t.join()
                burst = time.monotonic() - start
                fd_peak, rss_peak = descriptors(server.pid), rss_kib(server.pid)
                time.sleep(args.idle_timeout + 1.0)  # the stalled connections meet the idle time-out
                fd1, rss1 = descriptors(server.pid), rss_kib(server.pid)
                closed_by_server = 0
                for s in stalled:
                    s.settimeout(0.5)
                    try:
                        if s.recv(1) == b"":
                            closed_by_server += 1
                    except OSError:
                        pass
                    s.close()
                if round_number == 1:
                    print("connections per round: " + ", ".join(f"{k} {v}" for k, v in sorted(counts.items())))
                print(f"round {round_number}: {args.connections} connections in {burst:.1f} s; right after: descriptors "
                      f"{fd_peak:4d} (stalled clients still open), VmRSS {rss_peak} KiB; after the idle time-out: "
                      f"descriptors {fd1:4d}, VmRSS {rss1} KiB; stalled clients closed by the server "
                      f"{closed_by_server} of {len(stalled)}; connections not answered as expected {failed[0]}")
        finally:
            server.terminate()
            server.wait(timeout=10)


if __name__ == "__main__":
    main()
