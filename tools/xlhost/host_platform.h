// The few things about the host process itself that differ between Windows and Linux.
#pragma once

#include <string>
#include <vector>

namespace xlhost {

// The add-in of the same build, next to the host executable.
std::string DefaultAddinPath();
// The add-in's export that receives the version-12 callback.
extern const char* const kSetExcel12EntryPtName;
// The command line's arguments (without the program name) as UTF-8.
std::vector<std::string> CommandLineArguments(int argc, char** argv);
// Binary standard output (no CR added to line ends), and the stand-in XLCall32.dll loaded on Windows.
void PrepareProcess();

}  // namespace xlhost
