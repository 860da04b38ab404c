#include "base/trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace base {
namespace {
std::atomic<TraceSink*> g_sink{nullptr};
}  // namespace

void SetTraceSink(TraceSink* sink) { g_sink.store(sink, std::memory_order_release); }

bool IsTracing() {
    TraceSink* sink = g_sink.load(std::memory_order_acquire);
    return sink != nullptr && sink->IsTracing();
}

void TraceWrite(std::string_view text) {
    if (TraceSink* sink = g_sink.load(std::memory_order_acquire); sink != nullptr && sink->IsTracing())
        sink->Write(text);
}

void TraceWritef(const char* format, ...) {
    if (!IsTracing()) return;
    char small[512];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    if (static_cast<std::size_t>(n) < sizeof small) {
        va_end(again);
        TraceWrite(std::string_view(small, static_cast<std::size_t>(n)));
        return;
    }
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.resize(static_cast<std::size_t>(n));
    TraceWrite(text);
}

void TraceDump(const void* start, std::size_t length) {
    if (IsTracing()) TraceWrite(FormatTraceDump(start, length));
}

}  // namespace base
