"""What the host-driven tests share: a reference server on a free port and the test host run in a fresh folder.

    import host_support   (the scripts put tests/ on sys.path first)

Server(binary, extra) starts vts-server on 127.0.0.1 with its own data folder; Host(xlhost, addin, wine) runs
xlhost (under Wine for the Windows build) with its settings written through --reg, and returns what it printed
and the add-in's trace files.
"""
import argparse
import os
import re
import shutil
import subprocess
import tempfile
import time
from typing import NamedTuple

SKIPPED = 77
USER_KEY = "HKCU\\Software\\Brantwell\\VeltranaExcel\\"
MACHINE_KEY = "HKLM\\SOFTWARE\\Brantwell\\VeltranaExcel\\"
# Under Wine the settings live in the prefix's registry and outlast the run: every run writes all the settings
# these tests use, empty meaning absent. Local-network discovery stays off, so the add-in sends nothing beyond
# this machine.
DEFAULT_SETTINGS = {"Server": "", "RunOptions": "", "FuncFlags": "0", "RequestTimeout": "",
                    "DiscoveryInterfaces": "none"}
HOST_TIMEOUT_SECONDS = 300


def host_options():
    """The command line every host test takes: --xlhost, --addin, --server and --wine. None (print the reason and
    exit SKIPPED) when the reference server is not built."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--xlhost", required=True)
    parser.add_argument("--addin", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--wine", action="store_true")
    options = parser.parse_args()
    if not os.access(options.server, os.X_OK):
        print(f"reference server {options.server} not built: skipped")
        return None
    return options


class Server:
    """discovery: keep the server's UDP discovery (its fixed ports, the loopback interface unless extra names
    --discovery-interface); prefix: a command the server runs under, such as ["ip", "netns", "exec", NAME]."""

    def __init__(self, binary, extra=(), discovery=False, prefix=()):
        self.data = tempfile.mkdtemp(prefix="vts-host-test-")
        quiet = [] if discovery else ["--no-discovery"]
        self.process = subprocess.Popen([*prefix, binary, "--data", self.data, "--port", "0", *quiet, *extra],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        first = self.process.stdout.readline().strip()
        if not first.startswith("listening on 127.0.0.1:"):
            self.stop()
            raise SystemExit(f"reference server did not start: {first!r}")
        self.address = first.rsplit(" ", 1)[1]

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        shutil.rmtree(self.data, ignore_errors=True)


class Run(NamedTuple):
    status: int
    out: list      # printed lines
    trace: str     # the add-in's trace file "VTSExcelTrace.out" (developer mode)
    client: str    # the protocol library's trace file "kexoclienttrace.txt"
    err: str       # standard error
    seconds: float


class Host:
    def __init__(self, xlhost, addin, wine):
        self.xlhost = os.path.abspath(xlhost)
        self.wine = wine
        self.addin = self.path(os.path.abspath(addin))

    def path(self, unix_path):
        """A path as the host sees it (Wine does not translate Unix paths in arguments)."""
        return "Z:" + unix_path.replace("/", "\\") if self.wine else unix_path

    def register(self, procedure, type_text, name):
        return f'=REGISTER("{self.addin}","{procedure}","{type_text}","{name}")'

    def clear_settings(self):
        """Leaves the settings empty for whatever runs next in the prefix."""
        self.run({}, ['=Element("a",1)'])

    def run(self, settings, formulas=(), sheet=None, threads=None, ui=None, command=None, work=None,
            defaults=True, display=None, prefix=(), options=()):
        """Evaluates formulas (eval), or a sheet text when given, in a fresh folder.

        ui: a --ui script text (with command: the sheet's --command); work: a folder kept between runs (its
        settings store and data folder too), so a later run sees what an earlier one stored; defaults=False writes
        only the given settings; display: a Display to show windows on (Wine), else none is shown; prefix: a
        command the host runs under, such as ["ip", "netns", "exec", NAME]; options: more host options, such as
        ["--linger-ms", "3000"].
        """
        args = (settings, formulas, sheet, threads, ui, command, defaults, display, prefix, options)
        if work is not None:
            return self._run(work, *args)
        with tempfile.TemporaryDirectory(prefix="xlhost-test-") as folder:
            return self._run(folder, *args)

    def _run(self, work, settings, formulas, sheet, threads, ui, command_name, defaults, display, prefix, options):
        env = dict(os.environ)
        env["VELTRANA_REGISTRY"] = os.path.join(work, "registry")
        env["APPDATA"] = os.path.join(work, "appdata")
        if display is not None:
            env["DISPLAY"] = display.name
            env.pop("VELTRANA_NO_DISPLAY", None)
        else:
            env["VELTRANA_NO_DISPLAY"] = "1"
        os.makedirs(env["APPDATA"], exist_ok=True)
        if self.wine:
            env["LC_ALL"] = "C.UTF-8"
        command = [*prefix] + (["wine"] if self.wine else []) + [self.xlhost, "--addin", self.addin]
        command += list(options)
        if threads:
            command += ["--threads", str(threads)]
        if ui is not None:
            script_path = os.path.join(work, "steps.ui")
            with open(script_path, "w") as f:
                f.write(ui)
            command += ["--ui", self.path(script_path)]
        for name, value in ({**DEFAULT_SETTINGS, **settings} if defaults else settings).items():
            # Developer mode (which opens the trace file) is read from the machine-wide key only.
            key = MACHINE_KEY if name == "FuncFlags" else USER_KEY
            command += ["--reg", f"{key}{name}={value}"]
        if sheet is not None or command_name is not None:
            sheet_path = os.path.join(work, "cells.sheet")
            with open(sheet_path, "w") as f:
                f.write(sheet or "")
            command += ["sheet", self.path(sheet_path)]
            if command_name is not None:
                command += ["--command", command_name]
        else:
            command += ["eval", *formulas]
        started = time.monotonic()
        done = subprocess.run(command, cwd=work, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=HOST_TIMEOUT_SECONDS)
        seconds = time.monotonic() - started
        out = done.stdout.decode("utf-8", "replace").replace("\r\n", "\n").split("\n")
        if out and out[-1] == "":
            out.pop()

        def read(name):
            path = os.path.join(work, name)
            if not os.path.exists(path):
                return ""
            with open(path, "rb") as f:
                return f.read().decode("latin-1").replace("\r\n", "\n")

        return Run(done.returncode, out, read("VTSExcelTrace.out"), read("kexoclienttrace.txt"),
                   done.stderr.decode("utf-8", "replace"), seconds)


class Display:
    """An X server of its own (Xvfb) for runs that show windows under Wine; a context manager."""

    def __enter__(self):
        # A display shared by the whole test step (tools/with-display.sh says why) is used as it is.
        shared = os.environ.get("VELTRANA_SHARED_DISPLAY")
        if shared:
            self.process = None
            self.name = shared
            return self
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                                         "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            self.process.kill()
            raise SystemExit("Xvfb did not start")
        self.name = ":" + number
        return self

    def __exit__(self, *exc):
        if self.process is None:
            return False
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        return False


def matches(expected, actual):
    """expected is the exact printed text or a compiled regular expression the whole text must match."""
    return expected.fullmatch(actual) is not None if isinstance(expected, re.Pattern) else actual == expected


class Checks:
    """Counts cases and prints one "ok" or "FAIL" line each, with the problems found."""

    def __init__(self):
        self.failed = 0
        self.total = 0

    def report(self, name, problems, trace):
        self.total += 1
        print(f"{'ok  ' if not problems else 'FAIL'} {name}")
        for p in problems:
            print("     " + p)
        if problems:
            self.failed += 1
            if trace:
                print("     trace (last lines): " + "|".join(trace.splitlines()[-12:]))

    def finish(self):
        """Prints the summary line and gives the script's exit status."""
        print(f"{self.total - self.failed} of {self.total} cases passed")
        return 1 if self.failed else 0

    @staticmethod
    def compare(label, expected, actual):
        if matches(expected, actual):
            return []
        return [f"{label}: expected {getattr(expected, 'pattern', expected)!r}, got {actual!r}"]

    @staticmethod
    def run_problems(run, trace_has=(), trace_lacks=(), max_seconds=None):
        problems = [] if run.status == 0 else [f"xlhost exit status {run.status}: {run.err.strip()}"]
        problems += [f"trace lacks {t!r}" for t in trace_has if t not in run.trace]
        problems += [f"trace holds {t!r}" for t in trace_lacks if t in run.trace]
        if max_seconds is not None and run.seconds > max_seconds:
            problems.append(f"took {run.seconds:.1f} s, more than {max_seconds} s")
        return problems

    def case(self, name, host, settings, table, threads=None, trace_has=(), trace_lacks=(), max_seconds=None):
        """table: (formula, expected) pairs, evaluated in one host run. Returns the printed lines."""
        run = host.run(settings, [f for f, _ in table], threads=threads)
        problems = self.run_problems(run, trace_has, trace_lacks, max_seconds)
        if len(run.out) != len(table):
            problems.append(f"{len(run.out)} lines printed for {len(table)} formulas: {run.out}")
        for (formula, expected), actual in zip(table, run.out):
            problems += self.compare(formula, expected, actual)
        self.report(name, problems, run.trace)
        return run.out

    def sheet(self, name, host, settings, text, expected, trace_has=()):
        """expected: {cell: value or regex} for the printed "CELL<TAB>result" lines of the sheet text."""
        run = host.run(settings, sheet=text)
        problems = self.run_problems(run, trace_has)
        printed = dict(line.split("\t", 1) for line in run.out if "\t" in line)
        for cell, value in expected.items():
            if cell not in printed:
                problems.append(f"{cell} not printed: {run.out}")
            else:
                problems += self.compare(cell, value, printed[cell])
        self.report(name, problems, run.trace)
