/*
 * Windows path helpers: the backslash separator, a directory test by file attributes, and creation
 * that succeeds when the directory already exists.
 */
#include <windows.h>

#include "platform/file_system.h"

namespace platform {

char PathSeparator() { return '\\'; }

bool IsDirectory(const std::string& path) {
    if (path.empty()) return false;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CreateDirectoryIfMissing(const std::string& path) {
    if (path.empty()) return false;
    if (CreateDirectoryA(path.c_str(), nullptr)) return true;
    // An existing file of that name still fails.
    return GetLastError() == ERROR_ALREADY_EXISTS && IsDirectory(path);
}

}  // namespace platform
