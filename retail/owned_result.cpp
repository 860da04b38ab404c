/*
 * Fills the single XLOPER an OwnedResult holds and returns its address, so each call overwrites
 * what the previous call handed Excel.
 */
#include "retail/owned_result.h"

#include <algorithm>

namespace retail {

xl::XLOPER* OwnedResult::SetNumber(double n) {
    value_.xltype = xl::xltypeNum;
    value_.val.num = n;
    return &value_;
}

xl::XLOPER* OwnedResult::SetText(std::string_view text) {
    // A 300-character text keeps its first 254.
    const std::size_t n = std::min(text.size(), kMaxText);
    text_[0] = static_cast<char>(n);
    text.copy(text_ + 1, n);
    text_[n + 1] = '\0';
    value_.xltype = xl::xltypeStr;
    value_.val.str = text_;
    return &value_;
}

}  // namespace retail
