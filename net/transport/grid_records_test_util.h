// Record bytes for the grid tests: a record "TYPE" + 32-bit little-endian length + fields, with short text ("t"),
// long text ("s") and integer ("E") fields.
#pragma once

#include <cstdint>
#include <string>

#include "net/byte_range.h"

namespace net::testing {

using std::string_literals::operator""s;

inline std::string Le32(std::uint32_t v) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}
inline std::string Rec(const std::string& type, const std::string& fields) {
    return type + Le32(static_cast<std::uint32_t>(8 + fields.size())) + fields;
}
inline std::string T(int id, const std::string& text) { return "t"s + char(id) + char(text.size()) + text; }
inline std::string S(int id, const std::string& text) {
    return "s"s + char(id) + Le32(static_cast<std::uint32_t>(text.size())) + text;
}
inline std::string E(int id, std::int32_t v) { return "E"s + char(id) + Le32(std::uint32_t(v)); }
inline ByteRange B(const std::string& s) { return AsBytes(s); }

}  // namespace net::testing
