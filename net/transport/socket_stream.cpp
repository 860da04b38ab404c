#include "net/transport/socket_stream.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "net/transport/byte_counters.h"

namespace net {

StreamRead SocketStream::ReadSome(std::span<std::uint8_t> out, StreamDeadline deadline) {
    if (out.empty()) return {StreamStatus::Ok, 0};
    for (;;) {
        // Whole milliseconds, rounded up, so a wait is never shorter than asked; a deadline already past polls.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - StreamClock::now()).count();
        const int waitMs = static_cast<int>(std::clamp<long long>(left, 0, std::numeric_limits<int>::max()));
        const platform::WaitResult w = platform::WaitReadable(socket_, waitMs);
        if (w == platform::WaitResult::TimedOut) return {StreamStatus::TimedOut, 0};
        if (w != platform::WaitResult::Ready) {
            lastError_ = platform::SocketLastError();
            return {StreamStatus::Error, 0};
        }
        const long n = platform::SocketRecv(socket_, out.data(), out.size());
        CountBytesReceived(n);
        if (n < 0 && platform::SocketWouldBlock(platform::SocketLastError())) {
            // A non-blocking socket woke without bytes: wait again, until the same deadline.
            if (left <= 0) return {StreamStatus::TimedOut, 0};
            continue;
        }
        if (n <= 0) {
            lastError_ = platform::SocketLastError();
            return {n == 0 ? StreamStatus::Closed : StreamStatus::Error, 0};
        }
        return {StreamStatus::Ok, std::min(static_cast<std::size_t>(n), out.size())};
    }
}

}  // namespace net
