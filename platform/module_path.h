// Where the add-in's own file is.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The full path of the loaded module named baseName plus the platform's add-in extension (".xll" on
// Windows, ".so" on Linux), or empty when no such module is loaded in the process.
std::string FindLoadedAddinPath(std::string_view baseName);

}  // namespace platform
