// Text values that must outlive one temporary call into Excel. Each holds its characters inline, so
// the value stays valid while the holder lives; holders are neither copied nor moved.
#pragma once

#include <string_view>

#include "xl/xl_api.h"

namespace xl {

// An old-style text value with room for 255 characters (longer text is cut).
class OldTextHolder {
public:
    OldTextHolder() { Set({}); }
    explicit OldTextHolder(std::string_view text) { Set(text); }
    OldTextHolder(const OldTextHolder&) = delete;
    OldTextHolder& operator=(const OldTextHolder&) = delete;

    void Set(std::string_view text);
    xl::XLOPER* value() { return &value_; }
    std::string_view text() const;

private:
    xl::XLOPER value_;
    char buffer_[256];
};

// A version-12 text value converted from byte text, with room for 1,127 characters (longer text is cut).
class Text12Holder {
public:
    static constexpr std::size_t kChars = 1128;  // the length word included

    Text12Holder() { Set({}); }
    explicit Text12Holder(std::string_view text) { Set(text); }
    Text12Holder(const Text12Holder&) = delete;
    Text12Holder& operator=(const Text12Holder&) = delete;

    void Set(std::string_view text);
    xl::XLOPER12* value() { return &value_; }

private:
    xl::XLOPER12 value_;
    xl::XCHAR buffer_[kChars];
};

}  // namespace xl
