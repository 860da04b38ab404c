/*
 * Exposes the Windows process and thread identifiers as 32-bit numbers.
 */
#include "platform/process_ids.h"

#include <windows.h>

namespace platform {

std::uint32_t CurrentProcessId() { return ::GetCurrentProcessId(); }
std::uint32_t CurrentThreadId() { return ::GetCurrentThreadId(); }

}  // namespace platform
