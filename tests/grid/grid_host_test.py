#!/usr/bin/env python3
"""Drives "Pinboard" with the server override "grid" through xlhost against the reference server on this machine.

    grid_host_test.py --xlhost PATH --addin PATH --server PATH [--wine]

The server keeps its UDP discovery on the loopback interface (group 239.192.6.99, time-to-live 1, the fixed ports
8310 and 8209); the add-in listens on 127.0.0.1 only ("DiscoveryInterfaces"), so nothing leaves this machine.
Exits 77 (skipped) when the server is not built or cannot have the grid port.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from host_support import Checks, Host, SKIPPED, Server, host_options  # noqa: E402

GRID_PORT = 8209


def main():
    options = host_options()
    if options is None:
        return SKIPPED

    host = Host(options.xlhost, options.addin, options.wine)
    server = Server(options.server, discovery=True)
    checks = Checks()
    try:
        ports = server.process.stdout.readline().strip()
        if f"and {GRID_PORT} (grid requests)" not in ports:
            print(f"the reference server could not take the grid port {GRID_PORT} ({ports!r}): skipped")
            return SKIPPED
        grid = {"DiscoveryInterfaces": "127.0.0.1", "RequestTimeout": "20"}
        checks.case("pinboards answered over the grid", host, grid, [
            ('=Pinboard("estate.shops",,,,,,,,,"grid")', "16"),
            ('=Pinboard("shop.list",,,,,,,"3","2","GRID")', '"Brantwell Takapuna"'),
            ('=Pinboard("shop.sales","AKL","2024-01-01","2024-01-31",,,,,,"grid")', "307143.4"),
            ('=Pinboard("no.such.pinboard",,,,,,,,,"grid")', "#NAME?"),
            ('=PinboardOld("estate.shops",,,,,,,,,"grid")', "16"),
        ])
        checks.case("with discovery off the grid answers nothing", host, {"DiscoveryInterfaces": "none"}, [
            ('=Pinboard("estate.shops",,,,,,,,,"grid")', "#N/A"),
        ])
    finally:
        server.stop()
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
