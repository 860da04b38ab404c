// Conversion between the add-in's single-byte text and the 16-bit characters of version-12 Excel values.
// Windows: bytes to characters with the C runtime's multibyte conversion, characters to bytes in the
// calling thread's ANSI code page. Linux workbench: the bytes are Windows-1252 both ways (the code page
// of the systems the add-in is used on), so the workbench sees the same characters as a Western Windows machine.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Converts `length` bytes (NULs included, no terminator needed) into at most `capacity` 16-bit
// characters. Bytes that do not form a character become '?'. Returns the number of characters written.
std::size_t AnsiToWide(const char* text, std::size_t length, char16_t* out, std::size_t capacity);

// Converts `length` 16-bit characters into bytes. Characters without a byte form become '?' (Linux)
// or the code page's default character (Windows).
std::string WideToAnsi(const char16_t* text, std::size_t length);

}  // namespace platform
