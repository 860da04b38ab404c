/*
 * POSIX folder operations: stat for checks, mkdir for creation.
 */
#include <sys/stat.h>

#include <cerrno>

#include "platform/file_system.h"

namespace platform {

char PathSeparator() { return '/'; }

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDirectoryIfMissing(const std::string& path) {
    if (path.empty()) return false;
    // Created owner-only; an existing path counts only when it is a folder, so an existing file
    // gives false.
    if (::mkdir(path.c_str(), 0700) == 0) return true;
    return errno == EEXIST && IsDirectory(path);
}

}  // namespace platform
