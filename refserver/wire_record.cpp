/*
 * Lets the server build tagged records field by field and turn received bytes into a flat list of
 * fields with typed lookups. RecordWriter forwards every call to one KexoLibClient that owns the
 * growing bytes, so a view from bytes() can go stale after the next call. RecordReader keeps views
 * into the caller's buffer, which must outlive it.
 */
#include "refserver/wire_record.h"

#include <cstring>

#include "base/calendar.h"
#include "net/kexo_field.h"

namespace refserver {

// Bytes are joined low first, so 0E 00 00 00 gives 14. The cast to unsigned char stops bytes above
// 0x7F from sign-extending.
uint32_t ReadLe32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

std::string EmptyRecord(std::string_view type) { return RecordWriter(type).Take(); }

RecordWriter::RecordWriter(std::string_view type) { client_.BeginRecord(type); }

void RecordWriter::AddInt(uint32_t id, int32_t value) { client_.AddInt(id, value); }
void RecordWriter::AddInt64(uint32_t id, int64_t value) { client_.AddInt64(id, value); }
void RecordWriter::AddDouble(uint32_t id, double value) { client_.AddDouble(id, value); }
void RecordWriter::AddNull(uint32_t id) { client_.AddNull(id); }
void RecordWriter::AddString(uint32_t id, std::string_view text) { client_.AddString(id, text); }

// Each part is narrowed to 16 bits with no range check, so a value outside 0..65535 wraps.
void RecordWriter::AddUtcTime(uint32_t id, int year, int month, int day, int hour, int minute, int second, int millis) {
    base::CalendarRecord t;
    t.year = uint16_t(year);
    t.month = uint16_t(month);
    t.day = uint16_t(day);
    t.hour = uint16_t(hour);
    t.minute = uint16_t(minute);
    t.second = uint16_t(second);
    t.millisecond = uint16_t(millis);
    client_.AddUtcTime(id, t);
}

void RecordWriter::OpenNested(std::string_view type) { client_.OpenNested(type); }
void RecordWriter::CloseNested() { client_.CloseNested(); }

void RecordWriter::AddNestedRecord(std::string_view record) {
    client_.CloseNested();
    client_.AddNestedRecord(net::AsBytes(record));
}

std::string_view RecordWriter::bytes() const { return net::AsText(client_.TxRecord()); }

// The length at offset 4 counts the whole record, header included. It must be at least 8 and fit
// in bytes, and bytes past it are ignored. valid_ is set before the walk, so a damaged field only
// shortens fields_.
RecordReader::RecordReader(std::string_view bytes) {
    if (bytes.size() < 8) return;
    const uint32_t len = ReadLe32(bytes.data() + 4);
    if (len < 8 || len > bytes.size()) return;
    std::string_view rec = bytes.substr(0, len);
    type_ = rec.substr(0, 4);
    valid_ = true;
    net::FieldWalker walker(net::RecordFields(net::AsBytes(rec)));
    net::KexoField f;
    while (walker.Next(f)) {
        WireField w;
        w.type = f.type;
        // Field ids are unsigned 32-bit, so -1 can only mean a nested record.
        w.id = f.type == '+' ? -1 : int64_t(f.id);
        w.data = std::string_view(reinterpret_cast<const char*>(f.data), f.length);
        fields_.push_back(w);
    }
}

// The && skips the decrement on non-matching ids, so occurrence 1 returns the second field with
// that id.
const WireField* RecordReader::Find(int64_t id, size_t occurrence) const {
    for (const auto& f : fields_) {
        if (f.id == id && occurrence-- == 0) return &f;
    }
    return nullptr;
}

std::optional<int64_t> RecordReader::Integer(int64_t id, size_t occurrence) const {
    const WireField* f = Find(id, occurrence);
    if (!f) return std::nullopt;
    switch (f->type) {
        case 'E': return int32_t(ReadLe32(f->data.data()));
        case 'I': return int64_t(uint64_t(ReadLe32(f->data.data())) | uint64_t(ReadLe32(f->data.data() + 4)) << 32);
        case 'B': return static_cast<unsigned char>(f->data[0]);
        // Parses an optional minus and leading digits, stopping at a non-digit or once the value
        // reaches 2^56. So "42kg" gives 42 and empty text gives 0.
        case 's': {
            int64_t v = 0;
            size_t i = 0;
            bool neg = false;
            if (!f->data.empty() && f->data[0] == '-') neg = true, i = 1;
            for (; i < f->data.size() && f->data[i] >= '0' && f->data[i] <= '9' && v < (int64_t(1) << 56); ++i)
                v = v * 10 + (f->data[i] - '0');
            return neg ? -v : v;
        }
        // Other present types give 0, not nullopt.
        default: return 0;
    }
}

std::optional<std::string> RecordReader::Text(int64_t id, size_t occurrence) const {
    const WireField* f = Find(id, occurrence);
    if (!f) return std::nullopt;
    if (f->type == 's' || f->type == 'r') return std::string(f->data);
    // Find already succeeded and Integer returns a value for these three types, so the dereference
    // holds.
    if (f->type == 'E' || f->type == 'I' || f->type == 'B') return std::to_string(*Integer(id, occurrence));
    return std::string();
}

}  // namespace refserver
