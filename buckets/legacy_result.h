// An old-style result held by the function that returns it (Excel copies it at once): a number, an
// error value or a text of at most 254 characters stored inline, so no input can write past it.
// Each thread has its own, so a workbook that registers a function as thread-safe cannot make two
// calls share one.
#pragma once

#include <string_view>

#include "xl/xl_api.h"

namespace buckets {

class LegacyResult {
public:
    static constexpr std::size_t kMaxText = 254;

    xl::XLOPER* SetNumber(double n);
    xl::XLOPER* SetText(std::string_view text);  // cut to 254 characters
    xl::XLOPER* SetError(int err);

private:
    xl::XLOPER value_{};
    char text_[kMaxText + 2] = {};  // length byte, then the characters
};

}  // namespace buckets
