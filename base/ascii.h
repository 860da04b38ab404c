// ASCII-only text helpers. Texts inside the add-in are single-byte in the ANSI code page; names of
// pinboards, chips, servers and places compare without regard to ASCII case, other bytes as they are.
#pragma once

#include <string>
#include <string_view>

namespace base {

constexpr char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string LowerAscii(std::string_view text);
std::string UpperAscii(std::string_view text);

// Equal when they have the same length and differ at most in ASCII case.
bool EqualNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// Negative, zero or positive as a sorts before, with or after b ignoring ASCII case (byte values of
// the lowered characters).
int CompareNoCase(std::string_view a, std::string_view b);

// Without leading and trailing spaces, tabs, carriage returns and line feeds.
std::string_view TrimAscii(std::string_view text);

}  // namespace base
