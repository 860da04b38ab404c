#!/usr/bin/env python3
"""A server chosen in a cell stays in its lane: "Pinboard" and "PinboardOld" through xlhost against two reference
servers.

    server_lanes_host_test.py --xlhost PATH --addin PATH --server PATH [--wine]

A server override names one server. One that adds a fallback host ("127.0.0.1:1) host(other)") is refused, and a
later plain call for the default server (here down, on the same first address) must never be answered by the other
server. With both servers up, each call is answered by the server it chose: the default server answers
"estate.shops" with an error record, the other with the value. Exits 77 (skipped) when the server is not built.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from host_support import Checks, Host, SKIPPED, Server, host_options  # noqa: E402


def main():
    options = host_options()
    if options is None:
        return SKIPPED

    host = Host(options.xlhost, options.addin, options.wine)
    other = Server(options.server, [])
    default = Server(options.server, ["--fault-pinboard", "estate.shops:kxer"])
    checks = Checks()
    try:
        down = "127.0.0.1:1"
        smuggled = f"{down}) host({other.address}"
        # One calculation thread: the calls share one connection group, in the order given.
        checks.case("an override with a fallback host is refused and never answers a later plain call", host,
                    {"Server": down, "FuncFlags": "4"}, [
                        (f'=Pinboard("estate.shops",,,,,,,,,"{smuggled}")', "#N/A"),
                        ('=Pinboard("estate.shops")', "#N/A"),
                        (f'=PinboardOld("estate.shops",,,,,,,,,"{smuggled}")', '""'),
                        (f'=PinboardOld("estate.shops",,,,,,,,,"host({down}) host({other.address})")', '""'),
                        ('=PinboardOld("estate.shops")', '""'),
                        (f'=Pinboard("estate.shops",,,,,,,,,"{other.address}")', "16"),
                        ('=Pinboard("estate.shops")', "#N/A"),
                    ], threads=1, trace_has=["Server override refused"])
        checks.case("with both servers up each call is answered by the server it chose", host,
                    {"Server": default.address}, [
                        (f'=Pinboard("estate.shops",,,,,,,,,"{other.address}")', "16"),
                        ('=Pinboard("estate.shops")', "#N/A"),
                        (f'=PinboardOld("estate.shops",,,,,,,,,"{other.address}")', "16"),
                        ('=PinboardOld("estate.shops")', '""'),
                        (f'=Pinboard("estate.shops",,,,,,,,,"{other.address}")', "16"),
                    ], threads=1)
        # Mixed formulas on 8 and 16 threads: calls for both servers, old-style calls, chips (whose catalogue
        # worker asks the default server in the background, and may still run when the host exits) and Element.
        # Under the ThreadSanitizer build any race ends xlhost with a failure status.
        mixed = [
            (f'=Pinboard("estate.shops",,,,,,,,,"{other.address}")', "16"),
            ('=Pinboard("estate.shops")', "#N/A"),
            ('=Chip("shop.info","town",,"AKL")', '"Auckland"'),
            (f'=PinboardOld("estate.shops",,,,,,,,,"{other.address}")', "16"),
            ('=Element("a,b,c", 2)', '"b"'),
            (f'=Pinboard("shop.units","3","2",,,,,,,"{smuggled}")', "#N/A"),
        ]
        for threads, count in ((8, 300), (16, 600)):
            checks.case(f"{count} mixed formulas on {threads} threads stay in their lanes", host,
                        {"Server": default.address, "RequestTimeout": "5"},
                        [mixed[i % len(mixed)] for i in range(count)], threads=threads)
    finally:
        host.clear_settings()
        other.stop()
        default.stop()
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
