// The temporary value area: old-style argument values for calls into Excel, built in one static
// 102,400-byte block and given up after each call (the old-style call wrapper resets the area). Used
// only on Excel's main thread; not guarded.
#pragma once

#include <cstddef>
#include <string_view>

#include "xl/xl_api.h"

namespace xl {

class TempValueArea {
public:
    static constexpr std::size_t kBytes = 102400;

    // n bytes from the area, or nullptr when offset + n would pass its end. The offset is kept even.
    void* Take(std::size_t n);
    void Reset() { offset_ = 0; }
    std::size_t offset() const { return offset_; }

    // Builders; each returns nullptr when the area is full (Excel then receives a null argument).
    xl::XLOPER* Num(double value);
    xl::XLOPER* Int(short value);
    // A counted copy of the text (at most 255 characters: longer text is cut), stored right after the value.
    xl::XLOPER* Str(std::string_view text);
    // Text in the caller's buffer whose first byte is reserved for the length: writes the length of the
    // NUL-terminated text that follows it (at most 255) and points the value at the buffer.
    xl::XLOPER* StrInBuffer(char* buffer);

private:
    xl::XLOPER* TakeValue();

    alignas(8) unsigned char block_[kBytes];
    std::size_t offset_ = 0;
};

TempValueArea& TempValues();

}  // namespace xl
