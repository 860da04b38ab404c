// Byte views and little-endian loads/stores used by the record code. Protocol code reads through
// ByteRange so tests and fuzzers can feed bytes directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace net {

using ByteRange = std::span<const std::uint8_t>;

// Views the string's own bytes without copying, so the range is valid only while the string's
// storage lives.
inline ByteRange AsBytes(std::string_view s) {
    return ByteRange(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

inline std::string_view AsText(ByteRange r) {
    return std::string_view(reinterpret_cast<const char*>(r.data()), r.size());
}

// Byte 0 is least significant: 0x18, 0xFC gives 0xFC18.
inline std::uint16_t LoadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened to 32 bits before shifting, so p[3] << 24 cannot overflow a signed int when
// the byte is 0x80 or more.
inline std::uint32_t LoadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The 32 bits are read as two's complement, so 0xFFFFFFFF gives -1.
inline std::int32_t LoadI32(const std::uint8_t* p) { return static_cast<std::int32_t>(LoadU32(p)); }

inline std::uint64_t LoadU64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(LoadU32(p)) | (static_cast<std::uint64_t>(LoadU32(p + 4)) << 32);
}

// memcpy copies the bit pattern without a pointer cast. The bytes 0 x6, 0xF8, 0x3F give 1.5.
inline double LoadDouble(const std::uint8_t* p) {
    std::uint64_t bits = LoadU64(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Reads n (1-4) bytes as an unsigned little-endian number.
inline std::uint32_t LoadUN(const std::uint8_t* p, unsigned n) {
    // Byte i lands at bit 8*i, so n = 3 with bytes 1, 2, 3 gives 0x030201.
    std::uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return v;
}

// Inverse of LoadU16: the low byte is written first.
inline void StoreU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void StoreU32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

}  // namespace net
