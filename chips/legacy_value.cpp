#include "chips/legacy_value.h"

#include <algorithm>
#include <cstring>

#include "base/date_conversion.h"
#include "base/field_text.h"
#include "chips/chip.h"

namespace chips {

LegacyCell ToLegacyCell(const base::FieldValue& value) {
    LegacyCell cell;
    // Only the integer type 1 is a number here; a 32-bit integer (type 4) is shown as text, as "Bucket" does.
    if (value.IsInt64() && value.type() == base::type_code::kInt64) {
        cell.isNumber = true;
        cell.number = static_cast<double>(value.AsInt64());
    } else if (value.IsReal() || value.IsMoney() || value.IsDate()) {
        cell.isNumber = true;
        cell.number = base::ValueToSerial(value);
    } else {
        base::FieldValue copy = value;  // the text form may convert a date in place
        cell.text = base::ValueToText(copy);
        if (cell.text.size() > kMaxLegacyText) cell.text.resize(kMaxLegacyText);
    }
    return cell;
}

void LegacyValue::SetNumber(double n) {
    value = xl::XLOPER{};
    value.xltype = xl::xltypeNum;
    value.val.num = n;
}

void LegacyValue::SetText(std::string_view t) {
    const std::size_t n = std::min(t.size(), kMaxLegacyText);
    text[0] = static_cast<char>(static_cast<unsigned char>(n));
    if (n > 0) std::memcpy(text + 1, t.data(), n);
    value = xl::XLOPER{};
    value.xltype = xl::xltypeStr;
    value.val.str = text;
}

void LegacyValue::SetError(int err) {
    value = xl::XLOPER{};
    value.xltype = xl::xltypeErr;
    value.val.err = static_cast<xl::WORD>(err);
}

}  // namespace chips
