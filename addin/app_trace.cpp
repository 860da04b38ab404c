// The application object's trace file, and the free functions the rest of the add-in traces through.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "addin/brantwell_veltrana_app.h"
#include "addin/trace.h"

namespace addin {

bool CBrantwellVeltranaApp::TraceOpen() {
    std::lock_guard<std::mutex> guard(traceLock_);
    if (traceFile_) return true;
    traceFile_ = std::fopen(traceFileName_.c_str(), "w+");  // text mode, emptied when it exists
    tracing_.store(traceFile_ != nullptr, std::memory_order_release);
    return traceFile_ != nullptr;
}

void CBrantwellVeltranaApp::TraceClose() {
    std::lock_guard<std::mutex> guard(traceLock_);
    if (!traceFile_) return;
    tracing_.store(false, std::memory_order_release);
    std::fclose(traceFile_);
    traceFile_ = nullptr;
}

void CBrantwellVeltranaApp::TraceWrite(std::string_view text) {
    if (!IsTracing()) return;
    std::lock_guard<std::mutex> guard(traceLock_);
    if (!traceFile_) return;
    std::fwrite(text.data(), 1, text.size(), traceFile_);
    std::fflush(traceFile_);
}

void CBrantwellVeltranaApp::TraceDump(const void* start, std::size_t length) {
    if (!IsTracing()) return;
    TraceWrite(FormatTraceDump(start, length));
}

void CBrantwellVeltranaApp::SetTraceFileName(std::string name) {
    std::lock_guard<std::mutex> guard(traceLock_);
    traceFileName_ = std::move(name);
}

bool IsTracing() { return TheApp().IsTracing(); }

void TraceWrite(std::string_view text) { TheApp().TraceWrite(text); }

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
        TheApp().TraceWrite(std::string_view(small, static_cast<std::size_t>(n)));
        return;
    }
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.resize(static_cast<std::size_t>(n));
    TheApp().TraceWrite(text);
}

void TraceDump(const void* start, std::size_t length) { TheApp().TraceDump(start, length); }

}  // namespace addin
