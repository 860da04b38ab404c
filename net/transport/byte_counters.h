// Process-wide counts of the bytes the transports move: every byte sent and received on a native
// connection's socket, and the bodies of HTTP requests (out) and answers (in). Shown by the built-in
// chip as "network.bytes.out" and "network.bytes.in"; 32 bits, wrapping, read without a lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/http_client.h"

namespace net {

std::atomic<std::uint32_t>& BytesSentCounter();
std::atomic<std::uint32_t>& BytesReceivedCounter();

// Registers "network.bytes.in" and "network.bytes.out" as named counters.
void RegisterNetworkCounters();

inline void CountBytesSent(long n) {
    if (n > 0) BytesSentCounter().fetch_add(static_cast<std::uint32_t>(n), std::memory_order_relaxed);
}
inline void CountBytesReceived(long n) {
    if (n > 0) BytesReceivedCounter().fetch_add(static_cast<std::uint32_t>(n), std::memory_order_relaxed);
}

// platform::HttpSend with the request body counted out and the answer body counted in.
platform::HttpResponse HttpSendCounted(const platform::HttpRequest& request, const platform::HttpBodyBlock& onBlock);

}  // namespace net
