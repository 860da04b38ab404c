#!/usr/bin/env python3
"""Credentials stay with their server, and a trickling server cannot stretch a call: drives the add-in through
xlhost against the reference server's "redirect" fault (every HTTP answer is "302 Found" to another path) and its
"trickle=MS" fault (every answer written one byte at a time), with RequestTimeout=2.

    redirect_host_test.py --xlhost PATH --addin PATH --server PATH [--wine]

The HTTP pinboard query carries the default server's user name and password: it must not follow the redirect
(the trace names the refusal) and gives #N/A. Exits 77 (skipped) when the server is not built.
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
    redirecting = Server(options.server, ["--fault", "redirect"])
    trickling = Server(options.server, ["--fault", "trickle=1500"])
    checks = Checks()
    try:
        http = {"Server": redirecting.address, "RequestTimeout": "2", "FuncFlags": "4",
                "Server.1": redirecting.address, "Server.1.u": "ann", "Server.1.p": "secret"}
        checks.case("an authenticated HTTP pinboard query refuses a redirect", host, http, [
            ('=Pinboard("shop.town","AKL")', "#N/A"),
        ], trace_has=["redirect refused"], max_seconds=20)
        native = {"Server": trickling.address, "RequestTimeout": "2"}
        for road, settings in (("native", native),
                               ("HTTP", {**native, "Server.1": trickling.address, "Server.1.u": "ann",
                                         "Server.1.p": "secret"})):
            checks.case(f"{road}: a server sending one byte every 1.5 s fails the call by its deadline", host,
                        settings, [('=Pinboard("shop.town","AKL")', "#N/A")], max_seconds=20)
    finally:
        host.clear_settings()
        redirecting.stop()
        trickling.stop()
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
