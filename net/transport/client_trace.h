// The protocol library's own trace file, "kexoclienttrace.txt" in the working directory: each traced
// exchange writes its time, the request and the reply as hex dumps, and the elapsed milliseconds.
// Login records are never dumped, so passwords never reach the file.
#pragma once

#include <cstdint>
#include <span>

namespace net {

void WriteClientTrace(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply, long elapsedMs);

}  // namespace net
