#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/trace.h"

namespace base {

std::string FormatTraceDump(const void* start, std::size_t length) {
    std::string out;
    const auto* bytes = static_cast<const unsigned char*>(start);
    if (!bytes) return out;
    char number[32];
    for (std::size_t line = 0; line < length; line += 16) {
        const auto address = reinterpret_cast<std::uintptr_t>(bytes + line);
        std::snprintf(number, sizeof number, "%8.8" PRIxPTR " ", address);
        out += number;
        std::string chars;
        for (std::size_t word = line; word < line + 16; word += 4) {
            if (word >= length || length - word < 4) {
                chars += "....";
                continue;
            }
            const std::uint32_t value = static_cast<std::uint32_t>(bytes[word]) |
                                        static_cast<std::uint32_t>(bytes[word + 1]) << 8 |
                                        static_cast<std::uint32_t>(bytes[word + 2]) << 16 |
                                        static_cast<std::uint32_t>(bytes[word + 3]) << 24;
            std::snprintf(number, sizeof number, "%8.8" PRIx32 " ", value);
            out += number;
            for (std::size_t i = word; i < word + 4; ++i) {
                const unsigned char c = bytes[i];
                chars.push_back(c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '.');
            }
        }
        out += chars;
        out += "\n";
    }
    return out;
}

}  // namespace base
