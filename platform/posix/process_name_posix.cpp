/*
 * Gives the running executable's name from the /proc/self/exe link, without folder or last
 * extension: /opt/tool/host.bin gives host, and a leading dot is kept. Empty when unreadable.
 */
#include <unistd.h>

#include <string>

#include "platform/process_name.h"

namespace platform {

std::string HostProcessName() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string name(path, static_cast<std::size_t>(n));
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

}  // namespace platform
