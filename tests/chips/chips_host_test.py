#!/usr/bin/env python3
"""Drives the chip functions through xlhost against the reference server.

    chips_host_test.py --xlhost PATH --addin PATH --server PATH [--wine]

Starts reference servers (a plain one, a second plain one and one that answers every request with an error
record), runs xlhost with formulas and sheets against them and checks the printed values, xlhost's exit status
(it fails when an asynchronous call is completed twice or never) and the add-in's trace lines. Exits 77
(skipped) when the server is not built.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from host_support import Checks, Host, SKIPPED, Server, host_options  # noqa: E402


NUMBER = re.compile(r"-?[0-9.E+-]+")
SHOP = re.compile(r'"Brantwell .+"')
NAMED = re.compile(r'"[A-Z].*"')


def main():
    options = host_options()
    if options is None:
        return SKIPPED

    host = Host(options.xlhost, options.addin, options.wine)
    plain = Server(options.server)
    second = Server(options.server)
    failing = Server(options.server, ["--fault", "kxer"])
    checks = Checks()
    try:
        on = {"Server": plain.address}
        traced = {"Server": plain.address, "FuncFlags": "4"}

        checks.case("catalogue chips, unknown names and the built-in chip", host, on, [
            ('=Chip("no.such.chip","x")', "#NAME?"),
            ('=Chip("shop.info","name",0,"1")', SHOP),
            ('=Chip("SHOP.INFO","town",,"AKL")', '"Auckland"'),
            ('=Chip("town.stats","population",0,"Auckland")', NUMBER),
            ('=Chip("shop.info","nosuch",0,"1")', '""'),
            ('=Chip("","x")', "#VALUE!"),
            ('=Chip("debug.self","VERSION")', re.compile(r'"[A-Z][a-z]{2} [ 0-9]\d \d{4} \d\d:\d\d:\d\d"')),
            ('=Chip("debug.self","testarray1",4)', "5"),
            ('=Chip("debug.self","what")', '"?Unknown display name"'),
        ])
        # One thread, so that the counters are read after the calls before them.
        checks.case("debug.self counters", host, on, [
            ('=Chip("town.stats","income",0,"Auckland")', NUMBER),
            ('=Chip("debug.self","chip.callcount")', "2"),
            ('=Chip("debug.self","network.bytes.in")', re.compile(r"[1-9]\d*")),
            ('=Chip("debug.self","network.bytes.out")', re.compile(r"[1-9]\d*")),
        ], threads=1)
        status, out, trace, _, err, _ = host.run(on, formulas=[
            '=Chip("town.stats","population",0,"Wellington")', '=Chip("debug.self","network.bytes.out")',
            '=Chip("town.stats","population",0,"Wellington")', '=Chip("debug.self","network.bytes.out")'], threads=1)
        checks.report("the second identical request sends nothing",
                      [] if status == 0 and len(out) == 4 and out[0] == out[2] and out[1] == out[3]
                      else [f"status {status}, printed {out}"], trace)

        checks.case("legacy forms: ChipCache, ChipAnd, ChipOr, BWLVT_Chip through REGISTER", host, on, [
            ('=ChipCache("shop.info","staff","7","AKL")', NAMED),
            ('=Chip("shop.info","staff",1,"AKL")', NAMED),
            ('=ChipAnd("a","b",3)', '"debugand"'),
            ('=ChipOr("a","b",3)', '""'),
            (f'=REGISTER("{host.addin}","BWLVT_Chip","RCCNRRRR","ChipLegacy")', re.compile(r".+")),
            # The old-style form gives a 32-bit integer as text (only 64-bit integers, reals, money and dates
            # become numbers there); Chip above gives it as a number.
            ('=ChipLegacy("town.stats","population",0,"Auckland")', re.compile(r'"\d+"')),
            ('=ChipLegacy("no.such.chip","x")', "#NAME?"),
        ], threads=1)

        checks.case("an input choosing a server sends the request there", host, on, [
            ('=Chip("town.stats","population",0,"Auckland")', NUMBER),
            (f'=Chip("town.stats","population",0,"Auckland","from server {second.address}")', NUMBER),
            (f'=Chip("town.stats","population",0,"Auckland","from server {failing.address}")', '""'),
            ('=Chip("town.stats","population",0,"Auckland","from server 127.0.0.1:1")', '""'),
            (f'=Chip("town.stats","population",0,"Auckland","from  server {failing.address}")', NUMBER),
        ])

        checks.sheet("a 3x2 input range gives six texts row by row", host, traced,
                     "A1: 1\nB1: 2\nA2: \"three\"\nB2: 4.5\nA3: 5\nB3: 6\n"
                     'C1: =Chip("shop.day","units",0,A1:B3)\n',
                     {"C1": re.compile(r"\d+")},
                     trace_has=["Chip Request: shop.day\n in1=1.000000\n in2=2.000000\n in3=three\n"
                                " in4=4.500000\n in5=5.000000\n in6=6.000000\n"])

        status, out, trace, _, err, _ = host.run(on, formulas=['=ChipArray("products","name")'])
        checks.report("ChipArray in one cell gives the [Set] text",
                      Checks.compare("ChipArray", '"19 Products [Set]"', out[0] if out else "") +
                      ([] if status == 0 else [err.strip()]), trace)
        checks.sheet("ChipArray over ranges", host, on,
                     'A1:B3: =ChipArray("products","name; price")\n'
                     'D1:D12: =ChipArray("debug.self","x")\n'
                     'F1: =ChipArray("no.such.set","x")\n',
                     {"A1": re.compile(r'".+"'), "B1": NUMBER, "A3": re.compile(r'".+"'), "B3": NUMBER,
                      "D1": "1", "D10": "10", "F1": "#NAME?"})

        checks.sheet("an input not yet calculated is read after it is", host, on,
                     'A1: =Chip("shop.info","town",0,B1)\n'
                     'B1: =Chip("debug.self","testarray1",2)\n'
                     'C1: =Chip("shop.info","town",0,"3")\n',
                     {"A1": NAMED, "B1": "3", "C1": NAMED})

        # A range input of the old-style forms: the field name and the number 18 select the noble gases.
        checks.sheet("old-style forms read a range input cell by cell", host, on,
                     'A1: "group"\nA2: 18\n'
                     'B1:B3: =ChipArray("elements","symbol",A1:A2)\n'
                     'C1: =ChipCache("elements","name","",A1:A2)\n',
                     {"B1": '"He"', "B2": '"Ne"', "B3": '"Ar"', "C1": '"Neon"'})
    finally:
        host.run({}, formulas=['=ChipOr()'])  # leaves the settings empty for whatever runs next in the prefix
        plain.stop()
        second.stop()
        failing.stop()
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
