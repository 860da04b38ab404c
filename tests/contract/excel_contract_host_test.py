#!/usr/bin/env python3
"""Holds the add-in to what real Excel expects of it, through xlhost against the reference server.

    excel_contract_host_test.py --xlhost PATH --addin PATH --server PATH [--wine]

xlhost reports a contract breach (exit status 1) when an asynchronous result is handed over with the DLL-free
bit (Excel never gives it back), or when a function calls back into Excel after an uncalculated answer. Every
run ends with xlAutoClose and the module's unload, as Excel removes an add-in. Checks: asynchronous results of
Pinboard and Chip; a run that ends while a background worker still waits on a slow server; chip
functions whose inputs are formula cells not calculated yet; filters made in the same cell of two sheets.
Exits 77 (skipped) when the server is not built.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from host_support import Checks, Host, SKIPPED, Server, host_options  # noqa: E402

NUMBER = re.compile(r"-?[0-9.E+-]+")
ANY = re.compile(r".*")
FILTER = re.compile(r'"Sales Filter: \(([0-9A-F]{8})\)"')
BREACH = "contract breach"


def printed_cells(run):
    return dict(line.split("\t", 1) for line in run.out if "\t" in line)


def main():
    options = host_options()
    if options is None:
        return SKIPPED

    host = Host(options.xlhost, options.addin, options.wine)
    plain = Server(options.server)
    slow = Server(options.server, ["--fault", "delay=2000"])
    checks = Checks()
    try:
        on = {"Server": plain.address}

        # Each completion hands over a value the add-in keeps; xlhost fails the run on a DLL-free bit.
        checks.case("asynchronous results carry no DLL-free bit", host, on, [
            ('=Pinboard("estate.shops")', NUMBER),
            ('=Pinboard("no.such.pinboard")', re.compile(r"#.*")),
            ('=Chip("town.stats","population",0,"Auckland")', NUMBER),
            ('=Chip("shop.info","town",,"AKL")', '"Auckland"'),
            ('=Chip("no.such.chip","x")', "#NAME?"),
            ('=Chip("","x")', "#VALUE!"),
        ])

        # The second call of a pinboard the server marks for local tables (RunOptions bit 1) starts a table
        # fetch worker; against a slow server the run ends (xlAutoClose, then the module is unloaded) while
        # that worker still waits for the table, and it stays afterwards, waiting up to 20 s for the next job.
        # The host lives on after the unload, as Excel does: an unpinned module would crash it when the worker
        # wakes up.
        run = host.run({"Server": slow.address, "RequestTimeout": "10", "RunOptions": "1"},
                       ['=Pinboard("shop.name.local","2")'] * 2, threads=1, options=["--linger-ms", "22000"])
        problems = Checks.run_problems(run)
        if run.out != ['"Brantwell Queen Street"'] * 2:
            problems.append(f"printed {run.out}")
        checks.report("a run that ends while a table fetch waits on a slow server exits cleanly", problems,
                      run.trace)

        # A1, A2 and C1:D1 read A3 before it is calculated: each stops at once (no further coercion, no
        # request with part of its inputs, no xlfCaller) and is calculated again afterwards.
        run = host.run(on, sheet="\n".join([
            'A1: =Chip("town.stats","population",0,A3,B3)',
            'A2: =ChipCache("town.stats","population","0",A3,B3)',
            'C1:D1: =ChipArray("town.stats","population,income",A3,B3)',
            'A3: =Chip("shop.info","town",,"AKL")',
            'B3: x',
        ]) + "\n")
        problems = Checks.run_problems(run)
        cells = printed_cells(run)
        for cell, expected in (("A3", '"Auckland"'), ("A1", ANY), ("A2", ANY), ("C1", ANY), ("D1", ANY)):
            if cell not in cells:
                problems.append(f"{cell} not printed: {run.out}")
            elif not re.fullmatch(expected if isinstance(expected, str) else expected.pattern, cells[cell]):
                problems.append(f"{cell}: expected {expected!r}, got {cells[cell]!r}")
        checks.report("chip functions stop at an uncalculated input", problems, run.trace)

        # B2 on Sheet1 and B2 on Sheet2 are two cells: two filters, each Pinboard sees its own sheet's.
        run = host.run({**on, "FuncFlags": "4"}, sheet="\n".join([
            'B2: =FunctionFilter("Sales","a","b")',
            'Sheet2!B2: =FunctionFilter("Sales","c")',
            'B3: =Pinboard("filter.echo",,,,,,B2)',
            'Sheet2!B3: =Pinboard("filter.echo",,,,,,B2)',
        ]) + "\n")
        problems = Checks.run_problems(run)
        cells = printed_cells(run)
        first = FILTER.fullmatch(cells.get("B2", ""))
        second = FILTER.fullmatch(cells.get("Sheet2!B2", ""))
        if not first or not second:
            problems.append(f"filters not shown: {run.out}")
        elif first.group(1) == second.group(1):
            problems.append(f"both sheets' B2 made the same filter {first.group(1)}")
        problems += Checks.compare("B3", '"F,Sales,a,b\\n"', cells.get("B3"))
        problems += Checks.compare("Sheet2!B3", '"F,Sales,c\\n"', cells.get("Sheet2!B3"))
        checks.report("the same cell on two sheets keeps two filters", problems, run.trace)
    finally:
        plain.stop()
        slow.stop()

    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
