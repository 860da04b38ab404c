#!/usr/bin/env python3
"""Drives the server setup dialogs through xlhost --ui against the reference server.

    setup_host_test.py --xlhost PATH --addin PATH --server PATH [--wine]

The same scripts work the headless dialogs on Linux and the real windows under Wine (on an X server of the
test's own). Each flow is one run of "xlhost --ui SCRIPT sheet FILE --command fSetupServer"; a later run in the
same folder sees what an earlier one stored, as a restarted Excel would. Exits 77 (skipped) when the server is
not built.
"""
import contextlib
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from host_support import Checks, Display, Host, SKIPPED, Server, host_options  # noqa: E402

# Server.1 .. Server.12 empty: under Wine the settings outlive a run, so earlier tests' servers are cleared.
CLEAN = {**{f"Server.{n}": "" for n in range(1, 13)}, "RunOptions": "4"}

SETUP = "Setup Veltrana Server"

ADD_TEST_REMOVE = """
wait "Setup Veltrana Server"
expect-rows 1032 1
expect-row 1032 0 "{server}||Default|"
expect-state 1049 disabled
click 1037
wait "Define Server"
click 1
wait "Setup Veltrana Server"
expect-rows 1032 1
click 1037
wait "Define Server"
type 1038 "127.0.0.1:1"
type 1039 "Closed port"
click 1
wait "Setup Veltrana Server"
expect-rows 1032 2
expect-row 1032 1 "127.0.0.1:1|||Closed port"
select 1032 1
click 1047
wait "VTSExcel"
message "Failed to connect to remote host."
answer OK
wait "Setup Veltrana Server"
select 1032 0
click 1047
wait "VTSExcel"
message "Connection OK"
answer OK
wait "Setup Veltrana Server"
select 1032 0
menu 32771
wait "VTSExcel"
message "You cannot remove the default server"
answer OK
wait "Setup Veltrana Server"
expect-rows 1032 2
dblclick 1032 0
expect-row 1032 0 "{server}||Default|"
dblclick 1032 1
expect-row 1032 1 "127.0.0.1:1||Default|Closed port"
expect-row 1032 0 "{server}|||"
select 1032 0
menu 32771
expect-rows 1032 1
click 1
"""

REOPENED = """
wait "Setup Veltrana Server"
expect-rows 1032 1
expect-row 1032 0 "127.0.0.1:1||Default|Closed port"
click 1096
wait "Performance Options"
expect-state 1097 unchecked
expect-state 1098 checked
check 1097 1
check 1100 1
click 1
wait "Setup Veltrana Server"
click 2
"""

OPTIONS_KEPT = """
wait "Setup Veltrana Server"
click 1096
wait "Performance Options"
expect-state 1097 checked
expect-state 1099 unchecked
expect-state 1098 checked
expect-state 1100 checked
click 2
wait "Setup Veltrana Server"
click 2
"""

SHOW_STATS = """
wait "Setup Veltrana Server"
click 1095
wait "VTSExcel"
dump
answer OK
wait "Setup Veltrana Server"
click 2
"""

FOUND_NEARBY = """
wait "Setup Veltrana Server"
click 1037
wait "Define Server"
click 1061
expect-rows 1032 1
expect-row 1032 0 "Veltrana Server|"
select 1032 0
expect 1038 "127.0.0.1"
expect 1039 "Veltrana Server"
expect 1076 "This system is automatically available and does not need to be configured, unless you wish to provide passwords"
click 2
wait "Setup Veltrana Server"
click 2
"""

STATS_LINE = re.compile(r"estate\.shops Cnt=1 Local=0 Ticks=\d+  Ave=\d+")


def main():
    options = host_options()
    if options is None:
        return SKIPPED

    host = Host(options.xlhost, options.addin, options.wine)
    server = Server(options.server, [], discovery=True)
    checks = Checks()
    with contextlib.ExitStack() as stack:
        stack.callback(server.stop)
        display = stack.enter_context(Display()) if options.wine else None
        work = stack.enter_context(tempfile.TemporaryDirectory(prefix="setup-dialogs-"))

        def flow(name, script, settings, defaults=True, sheet=None):
            run = host.run(settings, ui=script.replace("{server}", server.address), command="fSetupServer",
                           work=work, defaults=defaults, display=display, sheet=sheet)
            checks.report(name, checks.run_problems(run), run.trace)
            return run

        flow("add, test, refuse to remove the default, make default, remove", ADD_TEST_REMOVE,
             {**CLEAN, "Server": server.address})
        # Only what the dialogs stored: a restarted add-in finds the list and the options.
        flow("the list survives a restart; performance options", REOPENED, {}, defaults=False)
        flow("performance options survive a restart", OPTIONS_KEPT, {}, defaults=False)

        run = host.run({**CLEAN, "Server": server.address}, ui=SHOW_STATS, command="fSetupServer",
                       sheet='A1: =Pinboard("estate.shops")\n', display=display)
        problems = checks.run_problems(run)
        if not any(STATS_LINE.search(line) for line in run.out):
            problems.append(f"no counter line for estate.shops in the dump: {run.out}")
        checks.report("show stats lists the counters", problems, run.trace)

        # Discovery on this machine's loopback interface only: nothing leaves the machine.
        flow("servers near you: the reference server, picked into the fields", FOUND_NEARBY,
             {**CLEAN, "DiscoveryInterfaces": "127.0.0.1"})

    print(f"{checks.total - checks.failed}/{checks.total} passed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
