#!/usr/bin/env python3
"""Prints how long each worksheet function takes to give its error value against every fault mode of the
reference server, by the native and the HTTP road, with RequestTimeout=2. A measurement, not a test.

    tools/fault_table.py [--build build/linux] [--wine] [--timeout 2] [--faults hang,close,...]

Each cell is one cold run of xlhost (a fresh settings store and data folder) evaluating one formula against a
vts-server on 127.0.0.1 started with `--fault MODE`; the figure is the run's wall time less the time of the
same run with a formula that makes no request (loading the add-in, start and stop), in seconds, followed by
the value the cell showed. "HTTP" configures the default server with a user name, which sends Pinboard by HTTP.
Fault modes the server does not know (it refuses to start) are shown as "-".
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests"))
from host_support import Host, Server  # noqa: E402

FAULTS = ["hang", "close", "digit", "kxer", "short", "http500", "http404", "wrong-table", "silent-probe",
          "delay=5000", "trickle=1500"]
FUNCTIONS = [
    ("Pinboard", '=Pinboard("shop.town","AKL")'),
    ("PinboardOld", '=PinboardOld("shop.town","AKL")'),
    ("Chip", '=Chip("shop.info","town",0,"AKL")'),
    ("Bucket", '=Bucket("Periodic Table","101","100=26")'),
]


def settings_for(road, address, timeout):
    s = {"Server": address, "RequestTimeout": str(timeout)}
    if road == "HTTP":
        s.update({"Server.1": address, "Server.1.u": "ann", "Server.1.p": "secret"})
    return s


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/linux")
    parser.add_argument("--server", default=None, help="vts-server (default: BUILD/bin/vts-server, or build/linux's)")
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("--timeout", type=int, default=2)
    parser.add_argument("--faults", default=",".join(FAULTS))
    options = parser.parse_args()
    suffix = ".xll" if options.wine else ".so"
    exe = ".exe" if options.wine else ""
    host = Host(os.path.join(options.build, "bin", "xlhost" + exe),
                os.path.join(options.build, "bin", "BrantwellVeltrana" + suffix), options.wine)
    server_binary = options.server or os.path.join("build/linux", "bin", "vts-server")
    bucket = host.register("BWLVT_Bucket", "RCCCCRR", "Bucket")

    def formulas(name, text):
        return [bucket, text] if name == "Bucket" else [text]

    plain = Server(server_binary, [])
    try:
        base = {road: min(host.run(settings_for(road, plain.address, options.timeout),
                                   [bucket, '=Element("a,b",2)']).seconds for _ in range(2))
                for road in ("native", "HTTP")}
    finally:
        plain.stop()

    columns = [f"{road} {name}" for road in ("native", "HTTP") for name, _ in FUNCTIONS]
    print(f"RequestTimeout={options.timeout}; seconds to the value (value shown); "
          f"start-up subtracted: native {base['native']:.2f} s, HTTP {base['HTTP']:.2f} s")
    print("| fault | " + " | ".join(columns) + " |")
    print("|---" * (len(columns) + 1) + "|")
    worst = 0.0
    for fault in options.faults.split(","):
        try:
            server = Server(server_binary, ["--fault", fault])
        except SystemExit:
            print(f"| {fault} | " + " | ".join("-" for _ in columns) + " |")
            continue
        cells = []
        try:
            for road in ("native", "HTTP"):
                for name, text in FUNCTIONS:
                    run = host.run(settings_for(road, server.address, options.timeout), formulas(name, text))
                    seconds = max(0.0, run.seconds - base[road])
                    worst = max(worst, seconds)
                    value = run.out[-1] if run.out else "?"
                    status = "" if run.status == 0 else f" exit {run.status}"
                    cells.append(f"{seconds:.2f} ({value}){status}")
        finally:
            server.stop()
        print(f"| {fault} | " + " | ".join(cells) + " |", flush=True)
    print(f"worst: {worst:.2f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
