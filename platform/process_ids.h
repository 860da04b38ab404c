// Ids of the running process and the calling thread, as the operating system numbers them.
#pragma once

#include <cstdint>

namespace platform {

std::uint32_t CurrentProcessId();
// The id of the calling thread; distinct between live threads of the process.
std::uint32_t CurrentThreadId();

}  // namespace platform
