#!/usr/bin/env python3
"""Drives "Pinboard" and "PinboardOld" through xlhost against the reference server, fault modes included.

    pinboard_host_test.py --xlhost PATH --addin PATH --server PATH [--wine]

Starts two reference servers (one plain, one with a fault on some of the sample pinboards), runs xlhost with
formulas against them and checks the printed values, xlhost's exit status (it fails when an asynchronous call
is completed twice or never) and the add-in's trace lines. Exits 77 (skipped) when the server is not built.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from host_support import Checks, Host, SKIPPED, Server, host_options  # noqa: E402

FAULTS = {
    "shop.town": "hang",
    "shop.manager": "close",
    "shop.opened": "digit",
    "shop.avgday": "kxer",
    "town.population": "short",
    "product.price": "delay=300",
}


NUMBER = re.compile(r"-?[0-9.E+-]+")


def main():
    options = host_options()
    if options is None:
        return SKIPPED

    host = Host(options.xlhost, options.addin, options.wine)
    plain = Server(options.server, [])
    faulty = Server(options.server, [a for n, s in FAULTS.items() for a in ("--fault-pinboard", f"{n}:{s}")])
    checks = Checks()
    try:
        on = {"Server": plain.address}
        traced = {"Server": plain.address, "FuncFlags": "4"}

        checks.case("values of every sample type", host, on, [
            ('=Pinboard("estate.shops")', "16"),
            ('=Pinboard("ESTATE.Shops")', "16"),
            ('=Pinboard("shop.name", "3")', re.compile(r'"Brantwell .+"')),
            ('=Pinboard("shop.sales", "AKL", "2024-01-01", "2024-01-31")', "307143.4"),
            ('=Pinboard("shop.avgday", "AKL")', NUMBER),
            ('=Pinboard("shop.opened", "AKL")', re.compile(r'"\d\d-[A-Z][a-z][a-z]-\d{4} 09:00\.00"')),
            ('=Pinboard("estate.lastday")', '"29-Apr-2024 23:59.59"'),
            ('=Pinboard("shop.manager", "GIS")', "#N/A"),
            ('=Pinboard("no.such.pinboard")', "#NAME?"),
            ('=Pinboard("")', "#VALUE!"),
            ('=Pinboard("address.demographic",,"1 Queen Street, Auckland")',
             re.compile(r'"Auckland, Auckland: population \d+.*"')),
            ('=Pinboard("address.demographic","key")', "#N/A"),
            ('=Pinboard("address.demographic",,"Nowhere")', "#N/A"),
        ])
        checks.case("row 1, no row and a row that is not a number ask the first row; row 3 the third", host, on, [
            ('=Pinboard("shop.list",,,,,,,"1","2")', '"Brantwell Whangarei"'),
            ('=Pinboard("shop.list",,,,,,,,"2")', '"Brantwell Whangarei"'),
            ('=Pinboard("shop.list",,,,,,,"x","2")', '"Brantwell Whangarei"'),
            ('=Pinboard("shop.list",,,,,,,"3","2")', '"Brantwell Takapuna"'),
        ])
        checks.case("PinboardOld answers the same values, failures as empty text", host, on, [
            ('=PinboardOld("estate.shops")', "16"),
            ('=PinboardOld("shop.sales", "AKL", "2024-01-01", "2024-01-31")', "307143.4"),
            ('=PinboardOld("estate.lastday")', '"29-Apr-2024 23:59.59"'),
            ('=PinboardOld("shop.list",,,,,,,"3","2")', '"Brantwell Takapuna"'),
            ('=PinboardOld("shop.manager", "GIS")', '""'),
            ('=PinboardOld("no.such.pinboard")', "#NAME?"),
            ('=PinboardOld("address.demographic","key")', '""'),
        ])
        checks.case("a traced call writes its request, execute and field lines", host, traced, [
            ('=Pinboard("shop.sales", "AKL", "2024-01-01", "2024-01-31")', "307143.4"),
        ], threads=1, trace_has=[
            "Pinboard Request: shop.sales\n p1=AKL\n p2=2024-01-01\n p3=2024-01-31\n",
            "Calling Execute", "...Execute OK\nResultField Fetched\n", "FieldId=3 Len=8, eType=I, pData=",
        ])
        checks.case("P1 empty: the parameters still reach the server", host, traced, [
            ('=Pinboard("shop.units",,"2")', NUMBER),
        ], threads=1, trace_has=["Pinboard Request: shop.units\n p2=2\n", "Calling Execute"])
        checks.case("P6 is checked against the server's pinboard catalogue", host, traced, [
            ('=Pinboard("estate.shops",,,,,,"x")', "16"),
            ('=Pinboard("not.listed",,,,,,"x")', "#NAME?"),
        ], threads=1, trace_has=["Pinboard not filteredCalling Execute", "Pinboard not foundCalling Execute"])
        checks.case("no server: error value and trace line", host, {"FuncFlags": "4"}, [
            ('=Pinboard("estate.shops")', "#N/A"),
            ('=PinboardOld("estate.shops")', '""'),
        ], threads=1, trace_has=["Pinboard Request: estate.shops\nERROR, No Server\n"], trace_lacks=["Calling Execute"])
        checks.case("an override to a closed port fails; the override names a server", host, on, [
            ('=Pinboard("estate.shops",,,,,,,,,"127.0.0.1:1")', "#N/A"),
            ('=Pinboard("estate.shops",,,,,,,,,"' + plain.address + '")', "16"),
            ('=PinboardOld("estate.shops",,,,,,,,,"127.0.0.1:1")', '""'),
        ])
        checks.case("RunOptions bit 8 ignores the override", host, {**on, "RunOptions": "8"}, [
            ('=Pinboard("estate.shops",,,,,,,,,"127.0.0.1:1")', "16"),
        ])
        checks.case("many calls on eight threads", host, on,
                    [(f'=Pinboard("shop.units", "{s}", "{d}")', NUMBER) for s in range(1, 9) for d in range(1, 5)],
                    threads=8)
        # Every handle completed exactly once (xlhost fails otherwise) with 32 calculation threads at once; the
        # asynchronous and thread-safe functions and the thread-safe Element side by side.
        checks.case("400 formulas on 32 threads", host, on,
                    [(f'=Pinboard("shop.units", "{1 + i % 8}", "{1 + i // 8 % 4}")', NUMBER) if i % 4 else
                     (f'=Element("a,b,c,{i}", 4)', f'"{i}"') for i in range(400)],
                    threads=32)

        fault_settings = {"Server": faulty.address, "RequestTimeout": "2"}
        checks.case("fault modes complete every call once", host, fault_settings, [
            ('=Pinboard("product.price", "100103")', NUMBER),         # delay
            ('=Pinboard("shop.town", "AKL")', "#N/A"),                # hang: receive time-out
            ('=Pinboard("shop.manager", "AKL")', "#N/A"),             # close mid-reply
            ('=Pinboard("shop.opened", "AKL")', "#NAME?"),            # digit header: no record, as QERR
            ('=Pinboard("shop.avgday", "AKL")', "#N/A"),              # KXER
            ('=Pinboard("town.population", "Auckland")', "#N/A"),     # short length
            ('=Pinboard("no.such.pinboard")', "#NAME?"),              # QERR
            ('=Pinboard("estate.shops")', "16"),                      # the server still answers
        ], max_seconds=60)
        checks.case("fault modes through PinboardOld", host, fault_settings, [
            ('=PinboardOld("shop.town", "AKL")', '""'),
            ('=PinboardOld("shop.manager", "AKL")', '""'),
            ('=PinboardOld("shop.opened", "AKL")', "#NAME?"),
            ('=PinboardOld("shop.avgday", "AKL")', '""'),
            ('=PinboardOld("town.population", "Auckland")', '""'),
            ('=PinboardOld("estate.shops")', "16"),
        ], max_seconds=60)
    finally:
        host.clear_settings()
        plain.stop()
        faulty.stop()
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
