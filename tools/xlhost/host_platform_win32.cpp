#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "tools/xlhost/host_platform.h"

namespace xlhost {
namespace {

std::string ExecutableDirectory() {
    char buffer[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return ".";
    std::string exe(buffer, n);
    const auto slash = exe.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

}  // namespace

// 32-bit Excel looks the entry point up by its stdcall name; 64-bit Windows has no decoration.
#if defined(_WIN64)
const char* const kSetExcel12EntryPtName = "SetExcel12EntryPt";
#else
const char* const kSetExcel12EntryPtName = "_SetExcel12EntryPt@4";
#endif

// BrantwellVeltrana.xll beside the 32-bit host, BrantwellVeltrana64.xll beside the 64-bit one.
std::string DefaultAddinPath() { return ExecutableDirectory() + "\\" XLHOST_DEFAULT_ADDIN ".xll"; }

// The ANSI argv cannot carry text outside the code page; the wide command line can.
std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) {
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(bytes > 0 ? static_cast<std::size_t>(bytes) : 0, '\0');
        if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), bytes, nullptr, nullptr);
        if (!arg.empty()) arg.pop_back();  // the terminator
        args.push_back(std::move(arg));
    }
    LocalFree(wide);
    return args;
}

void PrepareProcess() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // Add-ins find Excel4v in XLCall32.dll, which Excel has loaded already; the stand-in sits beside us.
    LoadLibraryA((ExecutableDirectory() + "\\XLCall32.dll").c_str());
}

}  // namespace xlhost
