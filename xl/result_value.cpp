/*
 * Turns a decoded field value into a version-12 result, checking the kinds in order: 32-bit
 * integer, 64-bit integer, real, then the text form for everything else. Integers stay integers
 * while they fit 32 bits. Text goes through SetResultText12, so it ends up in a pooled buffer, or
 * in the static empty text when it is empty.
 */
#include "xl/result_value.h"

#include <cstdint>
#include <limits>
#include <string>

#include "xl/excel_text.h"

namespace xl {

void SetResultValue12(xl::XLOPER12* result, const base::FieldValue& value) {
    if (value.IsInt32()) {
        result->val.w = value.AsInt32();
        result->xltype = xl::xltypeInt;
        return;
    }
    if (value.IsInt64()) {
        const std::int64_t v = value.AsInt64();
        // 123456 fits and stays an integer; 5000000000 exceeds 2147483647 and becomes the number
        // 5000000000.0.
        if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
            result->val.w = static_cast<std::int32_t>(v);
            result->xltype = xl::xltypeInt;
        } else {
            // An integer result is 32 bits wide; a wider one keeps its magnitude as a number.
            result->val.num = static_cast<double>(v);
            result->xltype = xl::xltypeNum;
        }
        return;
    }
    if (value.IsReal()) {
        result->val.num = value.AsReal();
        result->xltype = xl::xltypeNum;
        return;
    }
    const std::string text = value.Text();
    // The length is capped at 32767 bytes before conversion. An empty text passes 0, which
    // SetResultText12 resolves with strlen on the string's terminated data.
    SetResultText12(result, text.data(), static_cast<int>(text.size() < 32767 ? text.size() : 32767));
}

}  // namespace xl
