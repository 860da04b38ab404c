#!/usr/bin/env python3
"""Runs xlhost against an add-in and checks what it prints, case by case.

    run_cases.py --xlhost PATH --addin PATH [--wine] CASEFILE...

With --wine the host is a Windows executable run as `wine xlhost.exe` (the caller exports WINEPREFIX);
paths given to it are turned into Z:\\ paths, since Wine does not translate Unix paths in arguments.

A case file holds cases; a line is a directive and its argument, '#' starts a comment line:

    case NAME               starts a case
    host ARGS...            host options before the command (shell words), e.g. --reg or --threads
    ui SCRIPT               runs the host with --ui SCRIPT (relative to the case file)
    eval FORMULA => VALUE   a formula and the line it must print; a case's formulas run in one host call
    sheet FILE ARGS...      runs `sheet FILE ARGS...` (FILE relative to the case file)
    registrations           runs `registrations`
    expect LINE             a line the host must print (\\t stands for a tab)
    expect-file FILE        the lines the host must print, from a file
    from PREFIX             compare from the first line starting with PREFIX (in output and expectation)
    status N                the exit status the host must end with (default 0)
    stderr TEXT             text the host's error output must contain
    file-exists NAME        a file the run must leave in its working directory
    file-absent NAME        a file the run must not leave there
    then ARGS...            afterwards, run the host again with these arguments (output ignored)

An expected line "*" matches any line, and one starting with "~" is a regular expression the whole
line must match (e.g. "~#.*" for any error value). "@ADDIN@" in arguments and formulas stands for the add-in's
file name. Wherever the host prints the add-in's path (the module of each REGISTER call) the check
sees "MODULE", so one golden file serves every build. Every case runs in a fresh working directory
with its own settings store (VELTRANA_REGISTRY) and application-data folder (APPDATA).
"""

import argparse
import os
import re
import shlex
import subprocess
import sys
import tempfile

HOST_TIMEOUT_SECONDS = 300
# Every host run keeps local-network discovery off, so the add-in sends nothing beyond this machine.
DISCOVERY_OFF = "HKCU\\Software\\Brantwell\\VeltranaExcel\\DiscoveryInterfaces=none"


class Case:
    def __init__(self, name, source, line):
        self.name = name
        self.where = f"{source}:{line}"
        self.host_options = []
        self.command = None  # the host's command and its arguments
        self.formulas = []
        self.expected = []
        self.compare_from = None
        self.status = 0
        self.stderr = []
        self.files = []
        self.absent = []
        self.then = []


def parse_case_file(path):
    cases = []
    base = os.path.dirname(os.path.abspath(path))
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n").rstrip("\r")
            stripped = line.strip()
            if not stripped or stripped.startswith("#"):
                continue
            directive, _, rest = stripped.partition(" ")
            rest = rest.strip()
            if directive == "case":
                cases.append(Case(rest, path, number))
                continue
            if not cases:
                raise SystemExit(f"{path}:{number}: '{directive}' before the first case")
            case = cases[-1]
            if directive == "host":
                case.host_options += shlex.split(rest)
            elif directive == "ui":
                case.host_options += ["--ui", ("file", os.path.join(base, rest))]
            elif directive == "eval":
                match = re.match(r"(.*?)\s=>(?:\s(.*))?$", rest)
                if not match:
                    raise SystemExit(f"{path}:{number}: eval needs 'FORMULA => VALUE'")
                case.command = ["eval"]
                case.formulas.append(match.group(1).strip())
                case.expected.append((match.group(2) or "").strip())
            elif directive == "sheet":
                words = shlex.split(rest)
                case.command = ["sheet", ("file", os.path.join(base, words[0]))] + words[1:]
            elif directive == "registrations":
                case.command = ["registrations"]
            elif directive == "expect":
                case.expected.append(rest.replace("\\t", "\t"))
            elif directive == "expect-file":
                with open(os.path.join(base, rest), encoding="utf-8") as g:
                    case.expected += g.read().splitlines()
            elif directive == "from":
                case.compare_from = rest
            elif directive == "status":
                case.status = int(rest)
            elif directive == "stderr":
                case.stderr.append(rest)
            elif directive == "file-exists":
                case.files.append(rest)
            elif directive == "file-absent":
                case.absent.append(rest)
            elif directive == "then":
                case.then.append(shlex.split(rest))
            else:
                raise SystemExit(f"{path}:{number}: unknown directive '{directive}'")
    for case in cases:
        if case.command is None:
            raise SystemExit(f"{case.where}: case '{case.name}' runs nothing")
    return cases


class Host:
    def __init__(self, xlhost, addin, wine):
        self.xlhost = os.path.abspath(xlhost)
        self.addin_file = os.path.basename(addin)
        self.wine = wine
        self.addin = self.path(os.path.abspath(addin))

    def path(self, unix_path):
        return "Z:" + unix_path.replace("/", "\\") if self.wine else unix_path

    def substitute(self, word):
        if isinstance(word, tuple):  # ("file", path)
            return self.path(word[1])
        return word.replace("@ADDIN@", self.addin_file)

    def run(self, args, workdir):
        env = dict(os.environ)
        env["VELTRANA_REGISTRY"] = os.path.join(workdir, "registry")
        env["APPDATA"] = os.path.join(workdir, "appdata")
        os.makedirs(env["APPDATA"], exist_ok=True)
        if self.wine:
            env["LC_ALL"] = "C.UTF-8"  # Wine reads the arguments (formula texts) in the Unix locale
        command = (["wine"] if self.wine else []) + [self.xlhost, "--addin", self.addin, "--reg", DISCOVERY_OFF]
        command += [self.substitute(a) for a in args]
        done = subprocess.run(command, cwd=workdir, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=HOST_TIMEOUT_SECONDS)
        out = done.stdout.decode("utf-8", errors="replace").replace("\r\n", "\n")
        err = done.stderr.decode("utf-8", errors="replace").replace("\r\n", "\n")
        return done.returncode, out, err


def normalise(lines, addin):
    prefix = addin + "|"
    return ["MODULE|" + line[len(prefix):] if line.startswith(prefix) else line for line in lines]


def matches(actual, expected):
    if expected == "*":
        return True
    if expected.startswith("~"):
        return re.fullmatch(expected[1:], actual) is not None
    return actual == expected


def cut_from(lines, prefix):
    for i, line in enumerate(lines):
        if line.startswith(prefix):
            return lines[i:]
    return []


def run_case(host, case):
    problems = []
    with tempfile.TemporaryDirectory(prefix="xlhost-case-") as workdir:
        args = case.host_options + case.command + case.formulas
        status, out, err = host.run(args, workdir)
        lines = out.split("\n")
        if lines[-1] == "":
            lines.pop()  # the line end of the last line
        actual = normalise(lines, host.addin)
        expected = case.expected
        if case.compare_from is not None:
            actual, expected = cut_from(actual, case.compare_from), cut_from(expected, case.compare_from)
        if len(actual) != len(expected) or not all(matches(a, e) for a, e in zip(actual, expected)):
            problems.append("output differs:")
            width = max(len(actual), len(expected))
            for i in range(width):
                a = actual[i] if i < len(actual) else "<none>"
                e = expected[i] if i < len(expected) else "<none>"
                label = case.formulas[i] + "  " if case.formulas and i < len(case.formulas) else ""
                mark = "  " if matches(a, e) else "! "
                problems.append(f"  {mark}{label}expected {e!r}, got {a!r}")
        if status != case.status:
            problems.append(f"exit status {status}, expected {case.status}")
        for text in case.stderr:
            if text not in err:
                problems.append(f"error output lacks {text!r}")
        if problems and err:
            problems.append("error output: " + err.strip())
        for name in case.files:
            if not os.path.exists(os.path.join(workdir, name)):
                problems.append(f"no file {name} in the working directory")
        for name in case.absent:
            if os.path.exists(os.path.join(workdir, name)):
                problems.append(f"the working directory holds {name}")
        for args in case.then:
            host.run(args, workdir)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--xlhost", required=True)
    parser.add_argument("--addin", required=True)
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("case_files", nargs="+")
    options = parser.parse_args()

    host = Host(options.xlhost, options.addin, options.wine)
    failed = 0
    total = 0
    for path in options.case_files:
        for case in parse_case_file(path):
            total += 1
            problems = run_case(host, case)
            print(f"{'ok  ' if not problems else 'FAIL'} {case.name}")
            if problems:
                failed += 1
                print(f"     ({case.where})")
                for p in problems:
                    print("     " + p)
    print(f"{total - failed} of {total} cases passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
