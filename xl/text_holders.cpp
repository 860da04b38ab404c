/*
 * Fills the inline text holders. Old-style text is a length byte and up to 255 copied bytes.
 * Version-12 text is a length word and the characters converted from byte text. Neither holder
 * writes a terminator.
 */
#include "xl/text_holders.h"

#include <cstring>

#include "platform/ansi_text.h"

namespace xl {

void OldTextHolder::Set(std::string_view text) {
    // Cut to 255 so the count fits its byte; 300 bytes become 255.
    const std::size_t length = text.size() > 255 ? 255 : text.size();
    buffer_[0] = static_cast<char>(length);
    if (length) std::memcpy(buffer_ + 1, text.data(), length);
    value_.val.str = buffer_;
    value_.xltype = xl::xltypeStr;
}

std::string_view OldTextHolder::text() const {
    // Unsigned, so that counts above 127 are read correctly.
    return std::string_view(buffer_ + 1, static_cast<unsigned char>(buffer_[0]));
}

void Text12Holder::Set(std::string_view text) {
    // kChars - 1 leaves element 0 for the length word, so at most 1,127 characters are stored.
    const std::size_t chars = platform::AnsiToWide(text.data(), text.size(), buffer_ + 1, kChars - 1);
    buffer_[0] = static_cast<xl::XCHAR>(chars);
    value_.val.str = buffer_;
    value_.xltype = xl::xltypeStr;
}

}  // namespace xl
