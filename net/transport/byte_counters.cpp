/*
 * Holds the two byte counters as function-local statics, registers them as named counters read at
 * query time, and wraps HttpSend so bodies are counted.
 */
#include "net/transport/byte_counters.h"

#include <functional>

#include "base/named_counters.h"

namespace net {

std::atomic<std::uint32_t>& BytesSentCounter() {
    static std::atomic<std::uint32_t> counter{0};
    return counter;
}

std::atomic<std::uint32_t>& BytesReceivedCounter() {
    static std::atomic<std::uint32_t> counter{0};
    return counter;
}

void RegisterNetworkCounters() {
    base::RegisterCounter("network.bytes.in", std::function<std::int64_t()>([] { return std::int64_t{BytesReceivedCounter().load()}; }));
    base::RegisterCounter("network.bytes.out", std::function<std::int64_t()>([] { return std::int64_t{BytesSentCounter().load()}; }));
}

platform::HttpResponse HttpSendCounted(const platform::HttpRequest& request, const platform::HttpBodyBlock& onBlock) {
    // Counted before sending, whether the send succeeds or not; a length of zero or less adds
    // nothing.
    CountBytesSent(static_cast<long>(request.bodyLength));
    return platform::HttpSend(request, [&onBlock](const std::uint8_t* data, std::size_t length) {
        // Each answer block is counted as it arrives, before it is handed on.
        CountBytesReceived(static_cast<long>(length));
        return onBlock(data, length);
    });
}

}  // namespace net
