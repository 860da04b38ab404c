#!/usr/bin/env python3
"""Every worksheet request ends by its deadline: drives Pinboard, PinboardOld, Chip and Bucket through xlhost
against reference servers that never answer ("hang") or never answer the protocol probe ("silent-probe"), with
RequestTimeout=2, by the native road and the HTTP road (a default server with a user name).

    deadlines_host_test.py --xlhost PATH --addin PATH --server PATH [--wine]

Each run is cold (fresh settings and data folder), so a call also pays for its catalogue look-up and for
connecting; the bound on each run is generous (it proves "does not hang", not speed: tools/fault_table.py
measures). Exits 77 (skipped) when the server is not built.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from host_support import Checks, Host, SKIPPED, Server, host_options  # noqa: E402

# One run: a cold call of each function by itself, then a second call, which must not queue behind the
# first call's background requests either.
BOUND_SECONDS = 20
ANY = re.compile(".*")


def main():
    options = host_options()
    if options is None:
        return SKIPPED
    host = Host(options.xlhost, options.addin, options.wine)
    bucket = host.register("BWLVT_Bucket", "RCCCCRR", "Bucket")
    hanging = Server(options.server, ["--fault", "hang"])
    silent = Server(options.server, ["--fault", "silent-probe"])
    checks = Checks()
    try:
        native = {"Server": hanging.address, "RequestTimeout": "2"}
        http = {**native, "Server.1": hanging.address, "Server.1.u": "ann", "Server.1.p": "secret"}
        for road, settings in (("native", native), ("HTTP", http)):
            checks.case(f"{road}: Pinboard against a server that never answers", host, settings, [
                ('=Pinboard("shop.town","AKL")', "#N/A"),
            ], max_seconds=BOUND_SECONDS)
            checks.case(f"{road}: PinboardOld, then Bucket, against a server that never answers", host, settings, [
                ('=PinboardOld("shop.town","AKL")', '""'),
                (bucket, ANY),
                ('=Bucket("Periodic Table","101","100=26")', '" "'),
            ], max_seconds=BOUND_SECONDS)
            checks.case(f"{road}: Chip, then Bucket behind its catalogue request", host, settings, [
                ('=Chip("shop.info","town",0,"AKL")', "#NAME?"),
                (bucket, ANY),
                ('=Bucket("Periodic Table","101","100=26")', '" "'),
            ], threads=1, max_seconds=BOUND_SECONDS)
        checks.case("a cold native Pinboard against a server that never answers the probe", host,
                    {"Server": silent.address, "RequestTimeout": "2"}, [
                        ('=Pinboard("shop.town","AKL")', ANY),
                    ], max_seconds=BOUND_SECONDS)
    finally:
        host.run({}, ['=Element("a",1)'])  # leaves the settings empty for whatever runs next in the prefix
        hanging.stop()
        silent.stop()
    print(f"{checks.total - checks.failed} of {checks.total} cases passed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
