// Helpers of the pinboard tests: a call's "PREQ" description and a pooled result record.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "base/trace.h"
#include "net/kexo_client.h"
#include "xl/excel_text.h"
#include "xl/value_pool.h"
#include "xl/xl_api.h"

namespace pinboard::testing {

// The "PREQ" description of a call with the pinboard name and P1 to P6.
inline net::KexoLibClient Describe(std::string_view name, std::array<std::string_view, 6> p) {
    net::KexoLibClient c;
    c.BeginRecord("PREQ");
    c.AddString(100, name);
    for (std::uint32_t i = 0; i < 6; ++i) c.AddString(121 + i, p[i]);
    return c;
}

// A pooled result record as the calling function starts it: #N/A until an answer is stored; handed back
// to the pool afterwards.
class Result {
public:
    Result() : value_(xl::AllocResult12()) {
        value_->xltype = xl::xltypeErr | xl::xlbitDLLFree;
        value_->val.err = xl::xlerrNA;
    }
    ~Result() { xl::GlobalValuePools().Free12(value_); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    xl::XLOPER12* get() const { return value_; }
    std::string Text() const { return xl::TextFromValue12(value_); }
    xl::DWORD Type() const { return xl::BaseType(value_->xltype); }

private:
    xl::XLOPER12* value_;
};

// Collects the trace while it lives (tracing on), as the add-in's trace file would.
class TraceCollector : public base::TraceSink {
public:
    TraceCollector() { base::SetTraceSink(this); }
    ~TraceCollector() override { base::SetTraceSink(nullptr); }
    TraceCollector(const TraceCollector&) = delete;
    TraceCollector& operator=(const TraceCollector&) = delete;

    bool IsTracing() const override { return true; }
    void Write(std::string_view text) override {
        std::lock_guard<std::mutex> g(lock_);
        text_ += text;
    }
    std::string Text() {
        std::lock_guard<std::mutex> g(lock_);
        return text_;
    }
    // How often needle occurs in the trace so far.
    int Count(std::string_view needle) {
        const std::string all = Text();
        int n = 0;
        for (std::size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + needle.size())) ++n;
        return n;
    }

private:
    std::mutex lock_;
    std::string text_;
};

}  // namespace pinboard::testing
