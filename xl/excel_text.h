// Text going into and coming out of Excel values. Inside the add-in text is single-byte (the Windows
// ANSI code page); version-12 values carry 16-bit characters and are converted here, at the boundary.
#pragma once

#include <string>

#include "xl/xl_api.h"

namespace xl {

// Makes `result` a text value holding `length` bytes of `text` (length 0 or less: up to its NUL; a null
// text is empty). Empty text points at the static empty text with no ownership flag. Other text gets a
// buffer from the text pool and the type xltypeStr | xlbitDLLFree. Text longer than 32,767 characters,
// Excel's limit, is cut there. Returns the number of characters stored. The caller adds the DLL-free bit
// when the record came from AllocResult12 (so that record and buffer come back through xlAutoFree12).
int SetResultText12(xl::XLOPER12* result, const char* text, int length = 0);

// The text of a version-12 text value, converted to bytes; empty for every other value.
std::string TextFromValue12(const xl::XLOPER12* value);

// The text of an old-style text value (length byte 0..255); empty for every other value.
std::string TextFromValue(const xl::XLOPER* value);

// Trace text: prefix followed by a short description of an old-style value.
std::string DescribeValue(const char* prefix, const xl::XLOPER* value);

}  // namespace xl
