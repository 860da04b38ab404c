/*
 * Decodes the fields of a record, and reads a record's type and field range from its header.
 * ReadField reads one field per type letter, checking every length against end before it sets data
 * and length. For "*" blocks it calls ReadMetadata, which calls ReadField again for nested fields;
 * a depth counter limits how often that can repeat. NextField is the public entry: it reads one
 * field and, when asked, converts it into a base::FieldValue through SetValue.
 */
#include "net/kexo_field.h"

#include <cstring>

#include "net/compact_time.h"
#include "net/kexo_client.h"
#include "net/packed_decimal.h"

namespace net {

namespace {

// A metadata block may hold complete fields, which may themselves be metadata blocks; the nesting
// is bounded so a crafted block cannot recurse without limit.
constexpr int kMaxMetadataDepth = 4;

// Runs only after ReadField succeeded, so fixed-size types already hold enough bytes. For example
// "E" holds 4 bytes for LoadI32, "I" and "i" hold 8, and "." holds 4.
void SetValue(const KexoField& f, base::FieldValue& v) {
    using base::FieldValue;
    namespace tc = base::type_code;
    switch (f.type) {
        case 'A':
            v.Clear();
            return;
        case 'E':
            v = FieldValue::FromInt32(LoadI32(f.data));
            return;
        case 'I':
            v = FieldValue::FromInt64(static_cast<std::int64_t>(LoadU64(f.data)));
            return;
        case 'i':
            v = FieldValue::FromDouble(LoadDouble(f.data));
            return;
        case '#':
            v = FieldValue::FromDouble(PackedDecimalValue(f.data, f.length));
            return;
        case '.':
            v = FieldValue::FromCalendar(DecodeCompactDateTime(LoadU32(f.data)), tc::kDate);
            return;
        case 'y':
            v = FieldValue::FromCalendar(DecodeTimestamp(f.data), tc::kTimestamp);
            return;
        case 'j':
            // A "j" payload's length depends on the bytes, so it is checked before each load.
            // Subtype 4 gives int32, 8 gives int64 and 40 gives a double. Any other subtype is
            // kept as bytes with the subtype as the value's type code.
            if (f.subtype == 4 && f.length >= 4) {
                v = FieldValue::FromInt32(LoadI32(f.data));
            } else if (f.subtype == 8 && f.length >= 8) {
                v = FieldValue::FromInt64(static_cast<std::int64_t>(LoadU64(f.data)));
            } else if (f.subtype == 40 && f.length >= 8) {
                v = FieldValue::FromDouble(LoadDouble(f.data));
            } else {
                v = FieldValue::FromBytes(f.text(), f.subtype);
            }
            v.set_param(f.param);
            return;
        case 's':
            v = FieldValue::FromBytes(f.text(), tc::kText);
            return;
        case 'B':
            v = FieldValue::FromBytes(f.text(), tc::kText);  // a single character
            return;
        default:
            v = FieldValue::FromBytes(f.text(), tc::kBytes);
            return;
    }
}

// Declared first because ReadMetadata and ReadField call each other.
const std::uint8_t* ReadField(const std::uint8_t* p, const std::uint8_t* end, KexoField& f, KexoLibClient* target,
                              int depth);

// Metadata entries: f = 1 then a complete field; otherwise f is a field id followed by a length (4
// bytes when f has bit 7 set, else 1) and that many bytes of text.
bool ReadMetadata(const std::uint8_t* p, const std::uint8_t* end, KexoField& f, KexoLibClient* target, int depth) {
    // The target is emptied and restarted as a "META" record, so whatever it held before is lost.
    if (target != nullptr) {
        target->Reset();
        target->BeginRecord("META");
    }
    while (p < end) {
        const std::uint8_t tag = *p++;
        // Tag 1 starts a nested complete field. Beyond kMaxMetadataDepth the whole block fails
        // instead of being cut short.
        if (tag == 1) {
            if (depth >= kMaxMetadataDepth) return false;
            KexoField inner;
            const std::uint8_t* next = ReadField(p, end, inner, nullptr, depth + 1);
            if (next == nullptr) return false;
            // Without a target, the first complete field is the answer and the rest of the block
            // is not read.
            if (target == nullptr) {
                f = inner;
                return true;
            }
            // Each inner field is stored as a pair: its original id as an int under 256, then the
            // field itself under id 1.
            target->AddInt(256, static_cast<std::int32_t>(inner.id));
            target->AddField(1, inner);
            p = next;
        } else {
            // Tag 0x85 takes a 4-byte length and tag 5 a 1-byte length. The tag as read, bit 7
            // included, becomes the string's id in the target.
            const unsigned width = (tag & 0x80) ? 4 : 1;
            if (static_cast<std::size_t>(end - p) < width) return false;
            const std::uint32_t len = LoadUN(p, width);
            p += width;
            if (static_cast<std::size_t>(end - p) < len) return false;
            if (target != nullptr) target->AddString(tag, reinterpret_cast<const char*>(p), static_cast<long>(len));
            p += len;
        }
    }
    return true;
}

const std::uint8_t* ReadField(const std::uint8_t* p, const std::uint8_t* end, KexoField& f, KexoLibClient* target,
                              int depth) {
    // A null cursor lets callers pass a failed earlier step straight in.
    if (p == nullptr || p >= end) return nullptr;
    const std::uint8_t* const start = p;
    auto remaining = [&]() { return static_cast<std::size_t>(end - p); };
    const std::uint8_t typeByte = *p++;
    // Bit 7 selects the 4-byte id form, and the low seven bits are the type letter.
    const bool wide = (typeByte & 0x80) != 0;
    const char base = static_cast<char>(typeByte & 0x7F);

    // Starts from an empty field, so subtype and param from an earlier read do not carry over.
    f = KexoField();
    f.start = start;
    f.type = base;

    auto readId = [&](unsigned width) {
        if (remaining() < width) return false;
        f.id = LoadUN(p, width);
        p += width;
        return true;
    };
    auto takeValue = [&](std::size_t size) -> const std::uint8_t* {
        if (remaining() < size) return nullptr;
        f.data = p;
        f.length = static_cast<std::uint32_t>(size);
        return p + size;
    };
    const unsigned idWidth = wide ? 4 : 1;

    // The value size is the letter's distance from "A": "A" holds 0 bytes, "E" 4 and "Q" 16.
    if (base >= 'A' && base <= 'Z') {
        if (!readId(idWidth)) return nullptr;
        return takeValue(static_cast<std::size_t>(base - 'A'));
    }
    switch (base) {
        case 's':
        case 't':
        case 'r': {
            if (!readId(idWidth)) return nullptr;
            // "t" has a 1-byte length and is then reported as "s", so callers never see "t".
            const unsigned lenWidth = base == 't' ? 1 : 4;
            if (remaining() < lenWidth) return nullptr;
            const std::uint32_t len = LoadUN(p, lenWidth);
            p += lenWidth;
            if (base == 't') f.type = 's';
            return takeValue(len);
        }
        case 'i':
            if (!readId(idWidth)) return nullptr;
            return takeValue(8);
        case 'y':
            if (!readId(idWidth)) return nullptr;
            return takeValue(kTimestampSize);
        case '.':
            if (!readId(idWidth)) return nullptr;
            return takeValue(4);
        case '8':
            // "8" has no wide form, so a set bit 7 ends the walk.
            if (wide || !readId(1)) return nullptr;
            return takeValue(32);
        case '#': {
            PackedDecimalLayout layout;
            // p is left at the descriptor, so data starts there and length runs to the end of the
            // digits, as layout.size gives it.
            if (!ParsePackedDecimal(p, remaining(), layout)) return nullptr;
            f.id = layout.id;
            return takeValue(layout.size);
        }
        case 'j': {
            const unsigned lenWidth = wide ? 4 : 1;
            if (remaining() < lenWidth) return nullptr;
            const std::uint32_t len = LoadUN(p, lenWidth);
            p += lenWidth;
            // At least the flags byte must be present.
            if (remaining() < len || len < 1) return nullptr;
            const std::uint8_t* q = p;
            const std::uint8_t* const valueEnd = p + len;
            const std::uint8_t flags = *q++;
            // The low two flag bits give the id width minus one, and bits 2-3 give the param width
            // minus one. Flags 0x05 mean a 2-byte id and a 2-byte param, so 2 + 1 + 2 bytes must
            // follow the flags.
            const unsigned idBytes = (flags & 3u) + 1u;
            const unsigned paramBytes = ((flags >> 2) & 3u) + 1u;
            if (static_cast<std::size_t>(valueEnd - q) < idBytes + 1u + paramBytes) return nullptr;
            f.id = LoadUN(q, idBytes);
            q += idBytes;
            f.subtype = *q++;
            f.param = LoadUN(q, paramBytes);
            q += paramBytes;
            f.data = q;
            f.length = static_cast<std::uint32_t>(valueEnd - q);
            return valueEnd;
        }
        case '!': {
            // The id is always 4 bytes here, whatever bit 7 says. A total of 10 leaves 2 bytes of
            // inner fields.
            if (remaining() < 8) return nullptr;
            f.id = LoadU32(p);
            const std::uint32_t total = LoadU32(p + 4);
            if (total < 8 || total > remaining()) return nullptr;
            f.data = p + 8;
            f.length = total - 8;
            return p + total;
        }
        case '+': {
            // The length sits after the nested type's four characters and counts from the type, so
            // data covers the whole nested record, header included.
            if (wide || remaining() < 8) return nullptr;
            const std::uint32_t len = LoadU32(p + 4);
            if (len < 8 || len > remaining()) return nullptr;
            f.id = kNestedRecordId;
            return takeValue(len);
        }
        case '*': {
            // The length includes its own 4-byte word, so a value of 4 is an empty block.
            if (wide || remaining() < 4) return nullptr;
            const std::uint32_t len = LoadU32(p);
            if (len < 4 || len > remaining()) return nullptr;
            const std::uint8_t* const blockEnd = p + len;
            f.id = 0;
            f.data = p + 4;
            f.length = len - 4;
            if (target != nullptr) {
                if (!ReadMetadata(f.data, blockEnd, f, target, depth)) return nullptr;
            } else {
                // Without a target only the first complete field matters; the rest is skipped.
                KexoField first;
                if (!ReadMetadata(f.data, blockEnd, first, nullptr, depth)) return nullptr;
                // A null start means ReadMetadata found no complete field, so the block itself is
                // reported.
                if (first.start != nullptr) f = first;
            }
            return blockEnd;
        }
        // Filler consumes only its type byte and has no id.
        case '-':
            if (wide) return nullptr;
            f.id = 0;
            f.data = p;
            f.length = 0;
            return p;
        default:
            return nullptr;
    }
}

}  // namespace

const std::uint8_t* NextField(const std::uint8_t* cursor, const std::uint8_t* end, KexoField& field,
                              base::FieldValue* value, KexoLibClient* target) {
    // The walk starts at depth 0, so a top-level metadata block may nest kMaxMetadataDepth levels.
    const std::uint8_t* next = ReadField(cursor, end, field, target, 0);
    if (next != nullptr && value != nullptr) SetValue(field, *value);
    return next;
}

ByteRange FirstRecord(ByteRange block) {
    if (block.size() < kRecordHeaderSize) return {};
    const std::uint32_t stated = LoadU32(block.data() + 4);
    // A stated length outside 8..size is not trusted, and the whole block is treated as one
    // record.
    if (stated >= kRecordHeaderSize && stated <= block.size()) return block.first(stated);
    return block;
}

ByteRange RecordFields(ByteRange record) {
    ByteRange r = FirstRecord(record);
    if (r.empty()) return {};
    return r.subspan(kRecordHeaderSize);
}

std::string_view RecordType(ByteRange record) {
    // Only the size is checked: the type is returned even when the stated length is damaged.
    if (record.size() < kRecordHeaderSize) return {};
    return std::string_view(reinterpret_cast<const char*>(record.data()), 4);
}

}  // namespace net
