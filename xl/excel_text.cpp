/*
 * Converts text at the boundary between the add-in's single-byte strings and Excel's counted text
 * values. Results go through the text-buffer pool, and empty text shares one static value. Text
 * read back from a value comes from its counted prefix, a 16-bit word or a byte, and never from a
 * terminator.
 */
#include "xl/excel_text.h"

#include <cstring>

#include "platform/ansi_text.h"
#include "xl/value_pool.h"

namespace xl {
namespace {
constexpr int kMaxText12Length = 32767;
}

int SetResultText12(xl::XLOPER12* result, const char* text, int length) {
    // A non-positive length means "up to the NUL"; for "abcdef" with length 0 the length becomes
    // 6.
    if (length <= 0) length = text ? static_cast<int>(std::strlen(text)) : 0;
    if (length == 0 || !text) {
        result->val.str = StaticEmptyText12();
        result->xltype = xl::xltypeStr;
        return 0;
    }
    if (length > kMaxText12Length) length = kMaxText12Length;

    // Room for the length word, the characters and a terminator, as every consumer of the pool expects.
    const auto n = static_cast<std::size_t>(length);
    // For 5 bytes the pool is asked for 20 bytes; the conversion gets room for n + 2 characters
    // after the length word.
    xl::XCHAR* buffer = AllocTextBuffer12(2 * n + 10);
    const std::size_t chars = platform::AnsiToWide(text, n, buffer + 1, n + 2);
    buffer[0] = static_cast<xl::XCHAR>(chars);
    // The terminator goes right after the converted characters, so a conversion that yields fewer
    // characters than bytes still ends in the right place.
    buffer[chars + 1] = 0;
    result->val.str = buffer;
    result->xltype = xl::xltypeStr | xl::xlbitDLLFree;
    return static_cast<int>(chars);
}

std::string TextFromValue12(const xl::XLOPER12* value) {
    if (!value || xl::BaseType(value->xltype) != xl::xltypeStr || !value->val.str) return {};
    // The first element is the character count; a count of 0 returns before any conversion.
    const std::size_t length = value->val.str[0];
    if (length == 0) return {};
    return platform::WideToAnsi(value->val.str + 1, length);
}

std::string TextFromValue(const xl::XLOPER* value) {
    if (!value || xl::BaseType(value->xltype) != xl::xltypeStr || !value->val.str) return {};
    // The length byte is read unsigned, so a count of 200 is not taken as negative.
    const std::size_t length = static_cast<unsigned char>(value->val.str[0]);
    return std::string(value->val.str + 1, length);
}

}  // namespace xl
