/*
 * Linux answers to the host's platform questions: the add-in path is built from the directory that
 * /proc/self/exe points to, arguments are argv without the program name, and process preparation
 * does nothing.
 */
#include <unistd.h>

#include <climits>

#include "tools/xlhost/host_platform.h"

namespace xlhost {

const char* const kSetExcel12EntryPtName = "_SetExcel12EntryPt";

std::string DefaultAddinPath() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink writes no terminator, so only n bytes are used; on failure the bare file name is
    // returned.
    if (n <= 0) return "BrantwellVeltrana.so";
    std::string exe(buffer, static_cast<std::size_t>(n));
    const auto slash = exe.rfind('/');
    return (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) + "/BrantwellVeltrana.so";
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void PrepareProcess() {}

}  // namespace xlhost
