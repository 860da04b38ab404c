#!/usr/bin/env python3
"""Every worksheet request ends by its deadline: drives Pinboard, PinboardOld, Chip and Bucket through xlhost
against reference servers that never answer ("hang") or never answer the protocol probe ("silent-probe"), with
RequestTimeout=2, by the native road and the HTTP road (a default server with a user name).

    deadlines_host_test.py --xlhost PATH --addin PATH --server PATH [--wine]

A stand-in server answering every HTTP request with a redirect checks that the authenticated HTTP pinboard
query refuses it (WinINet under Wine included). Each run is cold (fresh settings and data folder), so a call also pays for its catalogue look-up and for
connecting; the bound on each run is generous (it proves "does not hang", not speed: tools/fault_table.py
measures). Exits 77 (skipped) when the server is not built.
"""
import http.server
import os
import re
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from host_support import Checks, Host, SKIPPED, Server, host_options  # noqa: E402

# One run: a cold call of each function by itself, then a second call, which must not queue behind the
# first call's background requests either.
BOUND_SECONDS = 20
ANY = re.compile(".*")


class Redirector:
    """A stand-in HTTP server on 127.0.0.1 answering every request "302 Found" with a Location on a second
    listener of its own, which counts the requests that reach it (none may)."""

    def __init__(self):
        self.reached = 0
        outer = self

        class Target(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                outer.reached += 1
                self.send_response(200)
                self.send_header("Content-Length", "0")
                self.end_headers()

            def log_message(self, *args):
                pass

        self.target = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Target)
        location = f"http://127.0.0.1:{self.target.server_address[1]}/elsewhere"

        class Redirect(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                self.send_response(302)
                self.send_header("Location", location)
                self.send_header("Content-Length", "0")
                self.end_headers()

            do_POST = do_GET

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Redirect)
        self.address = f"127.0.0.1:{self.server.server_address[1]}"
        for s in (self.server, self.target):
            threading.Thread(target=s.serve_forever, daemon=True).start()

    def stop(self):
        for s in (self.server, self.target):
            s.shutdown()
            s.server_close()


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
        # The HTTP pinboard query carries the user name and password: a redirect is refused, not followed.
        redirector = Redirector()
        try:
            checks.case("an authenticated HTTP pinboard query refuses a redirect", host,
                        {"Server": redirector.address, "RequestTimeout": "2", "FuncFlags": "4",
                         "Server.1": redirector.address, "Server.1.u": "ann", "Server.1.p": "secret"}, [
                            ('=Pinboard("shop.town","AKL")', "#N/A"),
                        ], trace_has=["redirect refused"], max_seconds=BOUND_SECONDS)
            checks.report("the redirect's target heard nothing",
                          [f"{redirector.reached} requests reached it"] if redirector.reached else [], "")
        finally:
            redirector.stop()
    finally:
        host.clear_settings()
        hanging.stop()
        silent.stop()
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
