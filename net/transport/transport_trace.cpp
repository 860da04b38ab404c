/*
 * Forwards transport trace text to one optional sink stored atomically; with no sink set, the text
 * is dropped.
 */
#include "net/transport/transport_trace.h"

#include <atomic>

namespace net {
namespace {
std::atomic<TraceSink> g_sink{nullptr};
}

void SetTransportTraceSink(TraceSink sink) { g_sink.store(sink); }

void TransportTrace(std::string_view text) {
    if (TraceSink sink = g_sink.load()) sink(text);
}

}  // namespace net
