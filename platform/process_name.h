// The name of the program the add-in is loaded into.
#pragma once

#include <string>

namespace platform {

// The host process's executable file name without folder and extension ("EXCEL" inside Excel); empty
// when it cannot be found.
std::string HostProcessName();

}  // namespace platform
