// The application object's trace file: the sink of every trace line while developer mode or "Record Debug
// Trace" is on.
#include <cstdio>
#include <string>

#include "addin/brantwell_veltrana_app.h"
#include "base/trace.h"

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
    TraceWrite(base::FormatTraceDump(start, length));
}

void CBrantwellVeltranaApp::SetTraceFileName(std::string name) {
    std::lock_guard<std::mutex> guard(traceLock_);
    traceFileName_ = std::move(name);
}

}  // namespace addin
