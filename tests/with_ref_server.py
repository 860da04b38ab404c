#!/usr/bin/env python3
"""Runs a command against a fresh reference server on 127.0.0.1.

    with_ref_server.py --server PATH [--server-arg ARG]... -- COMMAND ARG...

Starts `vts-server --data <temp> --port 0`, reads the port from its first line, replaces "{port}" in the command's
arguments, runs the command and stops the server. The command's exit status is the result; 77 (skipped) when the
server binary does not exist, as in the Windows build before the Linux build has made it.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--server-arg", action="append", default=[])
    parser.add_argument("--timeout", type=float, default=300)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command")
    if not os.access(args.server, os.X_OK):
        print(f"reference server {args.server} not built: skipped")
        return SKIPPED

    data = tempfile.mkdtemp(prefix="vts-data-")
    server = subprocess.Popen([args.server, "--data", data, "--port", "0", "--no-discovery", *args.server_arg],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        first = server.stdout.readline().strip()
        if not first.startswith("listening on 127.0.0.1:"):
            print(f"reference server did not start: {first!r}")
            return 1
        port = first.rsplit(":", 1)[1]
        command = [part.replace("{port}", port) for part in command]
        try:
            return subprocess.run(command, timeout=args.timeout).returncode
        except subprocess.TimeoutExpired:
            print(f"command timed out after {args.timeout}s: {command}")
            return 1
    finally:
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
