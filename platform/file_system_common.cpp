/*
 * Joins two path parts with the platform's separator.
 */
#include "platform/file_system.h"

namespace platform {

std::string JoinPath(std::string_view a, std::string_view b) {
    std::string out(a);
    // A trailing '/' counts as a separator on every platform.
    if (!out.empty() && out.back() != PathSeparator() && out.back() != '/') out.push_back(PathSeparator());
    out.append(b);
    return out;
}

}  // namespace platform
