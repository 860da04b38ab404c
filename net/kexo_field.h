// Records and fields: the byte layout shared by every reader and writer.
//
// Record: 4 type characters, a 32-bit little-endian total length (header included), then fields back
// to back. Field: a type byte, the field id (one byte, or four when the type byte has bit 7 set), then
// the value. The field types:
//
//   "A".."Z"  id, (letter - "A") bytes            "s"  id, 4-byte length, bytes
//   "t"       id, 1-byte length, bytes ("s")      "r"  id, 4-byte length, raw bytes
//   "i"       id, 8-byte double                   "y"  id, 15-byte timestamp
//   "."       id, 4-byte compact date-time        "8"  one-byte id, 32 bytes
//   "#"       descriptor, [count], id, BCD        "j"  1-byte length (0xEA: 4-byte), typed value
//   "!"       4-byte id, 4-byte total length (including these 8 bytes), inner fields
//   "+"       nested record: type, length counted from the type, fields; reported with id 0xFFFFFFFF
//   "*"       4-byte length counted from the length word, metadata entries
//   "-"       filler, one byte, reported with id 0
//
// Any other type byte ends a walk. Every length read from the bytes is checked against the bytes
// that contain it: a field, group, nested record or metadata block that would run past its container
// ends the walk exactly like an unknown type byte, so a damaged record yields the fields before the
// damage and no read ever passes the end of the bytes given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/field_value.h"
#include "net/byte_range.h"

namespace net {

class KexoLibClient;

inline constexpr std::size_t kRecordHeaderSize = 8;
inline constexpr std::uint32_t kNestedRecordId = 0xFFFFFFFFu;

// One field as read by NextField.
struct KexoField {
    std::uint32_t id = 0;
    char type = 0;                      // the reported type letter ("t" is reported as "s")
    const std::uint8_t* data = nullptr; // the value (see NextField for "!", "+", "#", "j")
    std::uint32_t length = 0;
    const std::uint8_t* start = nullptr;  // the field's type byte
    std::uint8_t subtype = 0;           // "j": the subtype byte S
    std::uint32_t param = 0;            // "j": the parameter P

    ByteRange bytes() const { return ByteRange(data, length); }
    std::string_view text() const { return std::string_view(reinterpret_cast<const char*>(data), length); }
};

// Reads the field at cursor (fields end at end) and returns the cursor past it, or nullptr when no
// field can be read there: the end was reached, the type byte is unknown, or a stated length runs
// past end. Lengths reported: fixed types their size; "s", "t", "r" the stated length; "!" the inner
// length with data at the inner fields; "+" the nested record's length with data at its type; "#"
// the bytes from the descriptor to the end of the digits with data at the descriptor; "j" the payload
// with subtype and param set.
//
// With value, the field's value is also converted: "A" empties it; "E", "I", "i", "#" and "j" set
// numbers; "." and "y" set dates (calendar records of type 5 and 261); everything else sets bytes.
//
// A metadata block ("*"): with a target client, the block is turned into a "META" record in the
// target and reported as type "*" with id 0; without a target the first complete field inside the
// block is reported in its place (the block itself when it holds none). Either way the cursor moves
// past the whole block.
const std::uint8_t* NextField(const std::uint8_t* cursor, const std::uint8_t* end, KexoField& field,
                              base::FieldValue* value = nullptr, KexoLibClient* target = nullptr);

// The fields of a record: from offset 8 to the record's stated length when that length lies between 8
// and the bytes given, else to the end of the bytes given. Empty when fewer than 8 bytes are given.
ByteRange RecordFields(ByteRange record);

// The bytes of the first record in a block: the stated length when it lies between 8 and the bytes
// given, else all bytes given. Empty when fewer than 8 bytes are given.
ByteRange FirstRecord(ByteRange block);

// The four type characters of a record, or "" when fewer than 8 bytes are given.
std::string_view RecordType(ByteRange record);

// Walks fields with NextField until the end, an unknown type or a damaged length. Each successful
// step consumes at least one byte, so a walk always ends.
class FieldWalker {
public:
    explicit FieldWalker(ByteRange fields) : cursor_(fields.data()), end_(fields.data() + fields.size()) {}
    FieldWalker(const std::uint8_t* cursor, const std::uint8_t* end) : cursor_(cursor), end_(end) {}

    bool Next(KexoField& field, base::FieldValue* value = nullptr, KexoLibClient* target = nullptr) {
        if (cursor_ == nullptr || cursor_ >= end_) return false;
        cursor_ = NextField(cursor_, end_, field, value, target);
        return cursor_ != nullptr;
    }
    const std::uint8_t* position() const { return cursor_; }

private:
    const std::uint8_t* cursor_;
    const std::uint8_t* end_;
};

}  // namespace net
