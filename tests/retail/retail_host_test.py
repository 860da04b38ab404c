#!/usr/bin/env python3
"""Drives the retail functions through xlhost against the reference server: weather, product sales, products and
bookings, each registered by the workbook itself with REGISTER.

    retail_host_test.py --xlhost PATH --addin PATH --server PATH [--wine]

Exits 77 (skipped) when the server is not built.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from host_support import Checks, Host, SKIPPED, Server, host_options  # noqa: E402


NUMBER = re.compile(r"-?[0-9.E+-]+")
ANY = re.compile(r".*")


def registrations(addin):
    """REGISTER formulas for the exported, unregistered retail functions (type texts of the workbook's choice)."""
    table = [("BWLVT_Weather", "RCC", "Weather"), ("BWLVT_ProductSales", "RCCCCC", "ProductSales"),
             ("BWLVT_Products", "RRCNRRRR", "Products"), ("FuncBookingUsage", "RBCCB", "BookingUsage"),
             ("FuncBookingCapacity", "RRRRRRR", "BookingCapacity")]
    return [(f'=REGISTER("{addin}","{proc}","{types}","{name}")', ANY) for proc, types, name in table]


def main():
    options = host_options()
    if options is None:
        return SKIPPED

    host = Host(options.xlhost, options.addin, options.wine)
    plain = Server(options.server, [])
    # A server without the town list of the weather files.
    no_towns = Server(options.server, ["--fault-pinboard", "/vts/data/vt.geo.towns.txt:http404"])
    checks = Checks()
    registered = registrations(host.addin)
    try:
        on = {"Server": plain.address}
        traced = {"Server": plain.address, "FuncFlags": "4"}

        checks.case("weather of a town from the server's files", host, on, registered + [
            ('=Weather("Tauranga","sky")', '"Sunny"'),
            ('=Weather("Rotorua","SKY")', '"State=3"'),
            ('=Weather("Dunedin","TEMP")', "11"),
            ('=Weather("Dunedin","rain")', "0"),
            ('=Weather("Atlantis Undersea","sky")', '"Unknown Town or City"'),
        ])
        if not options.wine:
            # Under Wine the data folder is the prefix's and keeps the files fetched above.
            checks.case("weather without a server", host, {}, registered + [
                ('=Weather("Tauranga","sky")', '"Unable to connect to Server"'),
            ])
            # The server answers, but only the town list tells a town from an unknown text.
            checks.case("weather from a server without the town list", host, {"Server": no_towns.address},
                        registered + [
                ('=Weather("Tauranga","sky")', '"No value recorded"'),
                ('=Weather("Atlantis Undersea","temp")', '"No value recorded"'),
            ])
        checks.case("product sales measures", host, traced, registered + [
            ('=ProductSales("100103","Revenue","AKL","2024-01-01","2024-01-31")', "7317.22"),
            ('=ProductSales("100103","qty","AKL","2024-01-01")', "49"),
            ('=ProductSales("3","units")', NUMBER),
            ('=ProductSales("999999","cost")', '""'),
        ], threads=1, trace_has=["...Exceute OK\nResultField Fetched\n"])
        checks.case("product sales without a server", host, {"FuncFlags": "4"}, registered + [
            ('=ProductSales("100103","revenue")', '""'),
        ], threads=1, trace_has=["ERROR, No Server\n"])
        checks.case("products through the chip", host, on, registered + [
            ('=Products(3,"name",0)', '"Manuka Honey 250g"'),
            ('=Products(19,"sku")', '"800102"'),
            ('=Products(99,"name",0)', '""'),
        ])
        checks.case("bookings", host, on, registered + [
            ('=BookingUsage(200,"Main Hall","2024-05-01",75)', "150"),
            ('=BookingCapacity(1,"x",,4,5,6)', "0"),
        ])
    finally:
        host.clear_settings()
        plain.stop()
        no_towns.stop()
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
