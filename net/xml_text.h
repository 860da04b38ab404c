// Byte-level XML text conversions of the record XML forms.
#pragma once

#include <string>
#include <string_view>

namespace net {

// Escapes text bytes for display: "&", "<", ">" as entities; tab, line feed and carriage return kept;
// other bytes below 0x20 and 0x80-0x9F as "." except 0x92, which becomes an apostrophe; 0xA0-0xFF as
// two-byte UTF-8; everything else (double quotes included) unchanged.
void AppendXmlEscaped(std::string& out, std::string_view bytes);

// Unescapes: "&lt;", "&gt;", "&amp;"; "&#x" hex ";" as the character (codes below 128 one byte,
// 128-2047 two-byte UTF-8, larger nothing; the reference ends at ";", consumed, or at the first other
// character, kept); "&#" not followed by "x" is dropped; any other "&" is dropped and the character
// after it kept ("&quot;" gives "quot;").
std::string XmlUnescape(std::string_view bytes);

}  // namespace net
