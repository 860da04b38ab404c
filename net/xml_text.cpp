/*
 * Converts between raw text bytes and the escaped text of the record XML forms. AppendXmlEscaped
 * writes entities, dots and two-byte UTF-8 for display, and XmlUnescape reads entities back,
 * building UTF-8 from hex references. The two are not inverses: control bytes turned into "." and
 * codes of 2048 and above do not come back.
 */
#include "net/xml_text.h"

#include <cstdint>

namespace net {

void AppendXmlEscaped(std::string& out, std::string_view bytes) {
    for (char ch : bytes) {
        const auto b = static_cast<std::uint8_t>(ch);
        if (ch == '&') {
            out += "&amp;";
        } else if (ch == '<') {
            out += "&lt;";
        } else if (ch == '>') {
            out += "&gt;";
        } else if (ch == '\t' || ch == '\n' || ch == '\r') {
            out += ch;
        } else if (b < 0x20) {
            out += '.';
        } else if (b >= 0x80 && b <= 0x9F) {
            out += b == 0x92 ? '\'' : '.';
        } else if (b >= 0xA0) {
            // Bytes from 0xA0 up are treated as code points below 256 and written as two UTF-8
            // bytes: 0xE9 gives 0xC3 (0xC0 | 3) and then 0xA9 (0x80 | 0x29).
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        } else {
            out += ch;
        }
    }
}

namespace {
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

std::string XmlUnescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c != '&') {
            out += c;
            ++i;
            continue;
        }
        const std::string_view rest = s.substr(i);
        if (rest.starts_with("&lt;")) {
            out += '<';
            i += 4;
        } else if (rest.starts_with("&gt;")) {
            out += '>';
            i += 4;
        } else if (rest.starts_with("&amp;")) {
            out += '&';
            i += 5;
        } else if (rest.starts_with("&#x")) {
            i += 3;
            std::uint32_t code = 0;
            int h;
            while (i < s.size() && (h = HexValue(s[i])) >= 0) {
                // Once code reaches 0x110000, further digits are consumed but no longer added, so
                // a long run of digits cannot wrap the 32-bit value back into a small code.
                if (code < 0x110000) code = code * 16 + static_cast<std::uint32_t>(h);  // stays "large"
                ++i;
            }
            if (i < s.size() && s[i] == ';') ++i;
            // Example: "&#xE9;" gives code 233, which falls in the two-byte range and is written
            // as 0xC3 0xA9; a code of 2048 or more is consumed and writes nothing.
            if (code < 128) {
                out += static_cast<char>(code);
            } else if (code < 2048) {
                out += static_cast<char>(0xC0 | (code >> 6));
                out += static_cast<char>(0x80 | (code & 0x3F));
            }
        } else if (rest.starts_with("&#")) {
            // Only "&#" is dropped; any decimal digits after it stay in the output as plain text.
            i += 2;
        } else {
            // "&c": the ampersand is dropped and c kept as it is; a final "&" just goes.
            if (i + 1 < s.size()) out += s[i + 1];
            i += 2;
        }
    }
    return out;
}

}  // namespace net
