// Text conversions at the host's boundaries: the host keeps text as UTF-8, version-12 values carry
// UTF-16, and old-style values carry single-byte Windows-1252 text (the add-in's ANSI code page).
#pragma once

#include <string>
#include <string_view>

namespace xlhost {

// Invalid UTF-8 sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// Characters without a Windows-1252 byte become '?'.
std::string Utf8ToAnsi(std::string_view text);
std::string AnsiToUtf8(std::string_view bytes);

// Compares two UTF-8 texts without regard to ASCII case (Excel names and menu texts).
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
std::string ToUpperAscii(std::string_view text);

}  // namespace xlhost
