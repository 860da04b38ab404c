// The old-style result a retail function keeps for itself and hands to Excel, which copies it before the
// next call. One per function, reused by every call; these functions run on Excel's main thread.
#pragma once

#include <string_view>

#include "xl/xl_api.h"

namespace retail {

// A number or a counted text of at most 254 characters held inline.
class OwnedResult {
public:
    static constexpr std::size_t kMaxText = 254;

    OwnedResult() { SetText({}); }
    OwnedResult(const OwnedResult&) = delete;
    OwnedResult& operator=(const OwnedResult&) = delete;

    xl::XLOPER* SetNumber(double n);
    // Cut to kMaxText characters: no text can write past the buffer.
    xl::XLOPER* SetText(std::string_view text);
    xl::XLOPER* value() { return &value_; }

private:
    xl::XLOPER value_{};
    char text_[kMaxText + 2] = {};  // length byte, the characters, room for a terminator
};

}  // namespace retail
