// The host's command line:
//   xlhost [--addin PATH] [--threads N] [--reg 'HKCU\Software\...\Name=Value']... [--ui SCRIPT] eval FORMULA...
//   xlhost [options] [--ui SCRIPT] sheet FILE [--select RANGE] [--command NAME]
//   xlhost [options] registrations
#pragma once

namespace xlhost {

// Runs the host; returns the process exit status (0, 1 when the host failed, 2 for bad arguments).
int RunCli(int argc, char** argv);

}  // namespace xlhost
