#include "xl/temp_values.h"

#include <cstring>

namespace xl {

void* TempValueArea::Take(std::size_t n) {
    if (n > kBytes - offset_) return nullptr;
    void* block = block_ + offset_;
    offset_ += n;
    if (offset_ % 2 != 0) ++offset_;  // kBytes is even, so this never passes the end
    return block;
}

// Value records hold doubles and pointers, so each starts on a boundary fit for them; the counted
// characters after a text value need none.
xl::XLOPER* TempValueArea::TakeValue() {
    constexpr std::size_t align = alignof(xl::XLOPER);
    const std::size_t start = offset_;
    const std::size_t padded = (offset_ + align - 1) / align * align;
    if (padded > kBytes) return nullptr;
    offset_ = padded;
    void* block = Take(sizeof(xl::XLOPER));
    if (!block) offset_ = start;
    return static_cast<xl::XLOPER*>(block);
}

xl::XLOPER* TempValueArea::Num(double value) {
    auto* oper = TakeValue();
    if (!oper) return nullptr;
    oper->val.num = value;
    oper->xltype = xl::xltypeNum;
    return oper;
}

xl::XLOPER* TempValueArea::Int(short value) {
    auto* oper = TakeValue();
    if (!oper) return nullptr;
    oper->val.w = value;
    oper->xltype = xl::xltypeInt;
    return oper;
}

xl::XLOPER* TempValueArea::Str(std::string_view text) {
    const std::size_t length = text.size() > 255 ? 255 : text.size();
    const std::size_t start = offset_;
    auto* oper = TakeValue();
    auto* chars = oper ? static_cast<char*>(Take(length + 1)) : nullptr;
    if (!chars) {
        offset_ = start;  // nothing half-built stays in the area
        return nullptr;
    }
    chars[0] = static_cast<char>(length);
    std::memcpy(chars + 1, text.data(), length);
    oper->val.str = chars;
    oper->xltype = xl::xltypeStr;
    return oper;
}

xl::XLOPER* TempValueArea::StrInBuffer(char* buffer) {
    auto* oper = TakeValue();
    if (!oper) return nullptr;
    const std::size_t length = std::strlen(buffer + 1);
    buffer[0] = static_cast<char>(length > 255 ? 255 : length);
    oper->val.str = buffer;
    oper->xltype = xl::xltypeStr;
    return oper;
}

TempValueArea& TempValues() {
    static TempValueArea area;
    return area;
}

}  // namespace xl
