#!/usr/bin/env python3
"""Drives "FunctionFilter" and the bucket functions through xlhost against the reference server.

    buckets_host_test.py --xlhost PATH --addin PATH --server PATH [--wine]

Starts a reference server, runs xlhost with formulas (eval) or sheets (one cell a line, calculated in file
order, so a cell listed twice is entered twice) and checks the printed values, xlhost's exit status and the
add-in's trace files. The bucket functions are exported but not registered: each run registers them with
REGISTER first. Exits 77 (skipped) when the server is not built.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from host_support import Host, SKIPPED, Server, host_options  # noqa: E402
import host_support  # noqa: E402

REFERENCE = r'"Sales Filter: \(([0-9A-F]{8})\)"'
PARAMETER = r'"Bucket Parameter ([0-9a-f]{8})"'
# The first dump line of a "BUCK" request in the protocol library's trace file.
BUCKET_REQUEST = re.compile(r"Client Sending\n\nDump Addr=\S+ Len=\d+\n00000000 4255434b")


class Checks(host_support.Checks):
    def case(self, name, host, settings, table, sheet=False, trace_has=(), bucket_requests=None, same=(),
             differ=(), trace_lacks=()):
        """table: (formula or "CELL: content", expected) pairs; expected is the exact printed text (for a sheet,
        the result after the tab) or a compiled regex; None prints nothing to check. same / differ: pairs of
        row numbers whose first regex group must be equal / different."""
        if sheet:
            text = "".join(line + "\n" for line, _ in table)
            run = host.run(settings, sheet=text)
            out = [line.split("\t", 1)[1] if "\t" in line else line for line in run.out]
        else:
            run = host.run(settings, [f for f, _ in table])
            out = run.out
        problems = self.run_problems(run, trace_has, trace_lacks)
        if len(out) != len(table):
            problems.append(f"{len(out)} lines printed for {len(table)} entries: {out}")
        groups = []
        for (formula, expected), actual in zip(table, out):
            match = None
            if isinstance(expected, re.Pattern):
                match = expected.fullmatch(actual)
                ok = match is not None
            else:
                ok = expected is None or actual == expected
            groups.append(match.group(1) if match and match.re.groups else None)
            if not ok:
                problems.append(f"{formula}: expected {getattr(expected, 'pattern', expected)!r}, got {actual!r}")
        for a, b in same:
            if len(groups) > max(a, b) and groups[a] != groups[b]:
                problems.append(f"rows {a} and {b} differ: {groups[a]!r} {groups[b]!r}")
        for a, b in differ:
            if len(groups) > max(a, b) and groups[a] == groups[b]:
                problems.append(f"rows {a} and {b} are the same: {groups[a]!r}")
        if bucket_requests is not None:
            sent = len(BUCKET_REQUEST.findall(run.client))
            if sent != bucket_requests:
                problems.append(f"{sent} bucket requests sent, expected {bucket_requests}")
        self.report(name, problems, run.trace)


def main():
    options = host_options()
    if options is None:
        return SKIPPED

    host = Host(options.xlhost, options.addin, options.wine)
    server = Server(options.server)
    checks = Checks()
    registered = re.compile(r"-?[0-9.E+-]+")
    bucket = host.register("BWLVT_Bucket", "RCCCCRR", "Bucket")
    parameter = host.register("BWLVT_BucketParameter", "RCCC", "BucketParameter")
    value = host.register("BWLVT_BucketValue", "RCCC", "BucketValue")
    try:
        on = {"Server": server.address}
        traced = {"Server": server.address, "FuncFlags": "4"}

        checks.case("FunctionFilter shows its reference text and keeps its identity in its cell", host, on, [
            ('B2: =FunctionFilter("Sales")', re.compile(REFERENCE)),
            ('B2: =FunctionFilter("Sales","a","b")', re.compile(REFERENCE)),
            ('C3: =FunctionFilter("Sales")', re.compile(REFERENCE)),
            ('D4: =FunctionFilter("")', "#NAME?"),
        ], sheet=True, same=[(0, 1)], differ=[(0, 2)])

        checks.case("a Pinboard whose sixth parameter is a filter sends the filter line", host, traced, [
            ('A1: =FunctionFilter("Sales","a","b")', re.compile(REFERENCE)),
            ('B1: =Pinboard("filter.echo",,,,,,A1)', '"F,Sales,a,b\\n"'),
            ('A2: =FunctionFilter("Sales")', re.compile(REFERENCE)),
            ('B2: =Pinboard("filter.echo",,,,,,A2)', '"F,Sales\\n"'),
            ('A3: =FunctionFilter("Sales","","b")', re.compile(REFERENCE)),
            ('B3: =Pinboard("filter.echo",,,,,,A3)', '"F,Sales,,b\\n"'),
            ('B4: =Pinboard("estate.shops",,,,,,A1)', "16"),
        ], sheet=True, trace_has=["Filter Value is &p6=F,Sales,a,b\n", "Pinboard not filtered"])

        # A text that names no filter has an empty filter line: "&p6=" goes with nothing after it, and the
        # server, given no P6, answers no value (the raw text would come back).
        checks.case("a filter parameter that names no filter sends an empty filter line", host, traced, [
            ('B1: =Pinboard("filter.echo",,,,,,"Sales Filter: (0000FFFF)")', "#N/A"),
            ('B2: =PinboardOld("filter.echo",,,,,,"raw text")', '""'),
            ('B3: =PinboardOld("filter.echo",,,,,,"Sales Filter: (0000FFFF)")', '""'),
        ], sheet=True, trace_has=["Filter Value is &p6=Calling Execute"], trace_lacks=["0000FFFF)Calling", "raw textCalling"])

        checks.case("Bucket through REGISTER reads a field of the rows its conditions select", host, on, [
            (bucket, registered),
            ('=Bucket("Periodic Table","101","100=26")', '"Iron"'),
            ('=Bucket("periodic table","103","102=Fe")', "55.845"),
            ('=Bucket("Periodic Table","100","102=Fe")', '"26"'),
            ('=Bucket("shopvane.elink.departments","101","100>6")', '"Household"'),
            ('=Bucket("shopvane.elink.departments","101","100>1&102=dai")', '"Dairy"'),
            ('=Bucket("Periodic Table","101","100=999")', '" "'),
            ('=Bucket("no.such.bucket","101","")', '" "'),
            ('=Bucket("","101","")', "#NAME?"),
        ])

        # The old-style chip forms convert a server value as Bucket does: a 32-bit integer as text, a real as a
        # number.
        checks.case("ChipCache and Bucket give a server value alike", host, on, [
            (bucket, registered),
            ('=ChipCache("elements","number")', '"2"'),
            ('=Bucket("Periodic Table","100","102=He")', '"2"'),
            ('=ChipCache("elements","weight")', "4.0026"),
            ('=Bucket("Periodic Table","103","102=He")', "4.0026"),
        ])

        checks.case("Bucket takes the first three parameters of a filter as its conditions", host, on, [
            (f"A1: {bucket}", registered),
            ('B1: =FunctionFilter("Element","100","=","26")', re.compile(r'"Element Filter: \(([0-9A-F]{8})\)"')),
            ('C1: =Bucket("Periodic Table","101",B1)', '"Iron"'),
            ('B1: =FunctionFilter("Element","102","=","Ne")', re.compile(r'"Element Filter: \(([0-9A-F]{8})\)"')),
            ('C1: =Bucket("Periodic Table","101",B1)', '"Neon"'),
        ], sheet=True, same=[(1, 3)])

        checks.case("BucketParameter entered twice in one cell keeps its reference text", host, on, [
            (f"A1: {parameter}", registered),
            ('B1: =BucketParameter("shop","1")', re.compile(PARAMETER)),
            ('B1: =BucketParameter("shop","2")', re.compile(PARAMETER)),
            ('C1: =BucketParameter("shop","1")', re.compile(PARAMETER)),
            ('D1: =BucketParameter("shop","1","My Shop")', '"My Shop"'),
            ('E1: =BucketParameter("","1")', "#NAME?"),
        ], sheet=True, same=[(1, 2)], differ=[(1, 3)])

        checks.case("a changed parameter value makes Bucket ask the server again", host, traced, [
            (f"A1: {bucket}", registered),
            (f"A2: {parameter}", registered),
            ('B1: =BucketParameter("shop","1")', re.compile(PARAMETER)),
            ('C1: =Bucket("shopvane.elink.departments","101","100=3",,B1)', '"Dairy"'),
            ('C1: =Bucket("shopvane.elink.departments","101","100=3",,B1)', '"Dairy"'),   # no new request
            ('B1: =BucketParameter("shop","2")', re.compile(PARAMETER)),
            ('C1: =Bucket("shopvane.elink.departments","101","100=3",,B1)', '"Dairy"'),   # asks again
            ('C1: =Bucket("shopvane.elink.departments","101","100=3",,B1)', '"Dairy"'),
        ], sheet=True, same=[(2, 5)], bucket_requests=2, trace_has=[" Creating bucket\n"])

        checks.case("BucketValue answers 0", host, traced, [
            (value, registered),
            ('=BucketValue("shopvane.shops","","12")', "0"),
            ('=BucketValue("shopvane.shops")', "0"),
        ], trace_has=["Bucket not found shopvane.shops\n"])

        checks.case("Bucket without a server answers one space", host, {"FuncFlags": "4"}, [
            (bucket, registered),
            ('=Bucket("Periodic Table","101","100=26")', '" "'),
        ], trace_has=["ERROR, No Server\n"])
    finally:
        host.clear_settings()
        server.stop()
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
