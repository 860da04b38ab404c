/*
 * Decodes a pinboard reply into a PinboardValue. ReadPinboardAnswer walks the reply's fields:
 * field 3 is decoded by its wire type letter, field 70 is skipped, field 71 is taken as address
 * text when an address is wanted, and any other field ends the walk. When the walk yields nothing,
 * non-address requests fall back to ReadOlderValue, which decodes field 3 as raw cell bytes and
 * traces what it saw. TimestampText formats seven-byte date-times, and IsQueryError treats an
 * empty or "QERR" reply type as an error.
 */
#include "pinboard/pinboard_answer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/calendar.h"
#include "base/date_conversion.h"
#include "base/trace.h"
#include "net/cell_value.h"
#include "net/kexo_client.h"
#include "net/kexo_field.h"
#include "net/wire_fields.h"

namespace pinboard {
namespace {

// Keeps the low 32 bits of a pointer for the eight-digit hexadecimal traces.
unsigned long Address(const void* p) { return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p) & 0xFFFFFFFFu); }

template <typename T>
T Read(const std::uint8_t* data) {
    T v;
    // memcpy also avoids unaligned reads from the packed field data.
    std::memcpy(&v, data, sizeof v);  // little-endian on every target
    return v;
}

// A limit of 0 means no cut.
std::string Cut(std::string_view text, std::size_t limit) {
    if (limit != 0 && text.size() > limit) text = text.substr(0, limit);
    return std::string(text);
}

PinboardValue Number(double v) {
    PinboardValue r;
    r.kind = PinboardValue::Kind::Number;
    r.number = v;
    return r;
}

PinboardValue Text(std::string t) {
    PinboardValue r;
    r.kind = PinboardValue::Kind::Text;
    r.text = std::move(t);
    return r;
}

// The older single result value: a cell value carried as the raw bytes of field 3.
PinboardValue ReadOlderValue(const net::KexoLibClient& client) {
    net::KexoField field;
    // Only a field of type 'r' counts. Otherwise length and data stay 0 and null, so the traces
    // show an empty field.
    const bool found = client.GetData(net::wire::pinb::kValue, 0, field) && field.type == 'r';
    const std::uint32_t length = found ? field.length : 0;
    const std::uint8_t* data = found ? field.data : nullptr;
    base::TraceWritef("Len=%ld, pData=%8.8lx", static_cast<long>(length), Address(data));

    net::CellValue cell;
    net::ByteRange cursor(data, length);
    // Decoding is attempted only for a present, non-empty field.
    const bool decoded = found && length > 0 && net::ReadCellValue(cursor, cell);
    if (!decoded) {
        base::TraceWritef("DataType=%ld Len=%ld, pData=%8.8lx\n", 0L, static_cast<long>(length), Address(data));
        return {};
    }
    // Up to four leading bytes, zero-padded, are copied purely for the trace line.
    std::uint8_t first[4] = {};
    std::memcpy(first, data, std::min<std::size_t>(4, length));
    const long type = static_cast<long>(cell.type);
    const auto& v = cell.value;
    // This first switch only traces; types other than the four handled here get a trailing newline
    // and an empty value.
    switch (cell.type) {
    case net::CellType::Text:
    case net::CellType::Real:
    case net::CellType::Integer:
    case net::CellType::Currency:
        base::TraceWritef("DataType=%ld Len=%ld, pData=%8.8lx xsave=%8.8lx %2.2x %2.2x %2.2x %2.2x", type,
                           static_cast<long>(length), Address(data), Address(&cell), first[0], first[1], first[2],
                           first[3]);
        break;
    default:
        base::TraceWritef("DataType=%ld Len=%ld, pData=%8.8lx xsave=%8.8lx %2.2x %2.2x %2.2x %2.2x\n", type,
                           static_cast<long>(length), Address(data), Address(&cell), first[0], first[1], first[2],
                           first[3]);
        return {};
    }
    switch (cell.type) {
    // Old-style text is always cut to kMaxOldText, whatever limit the caller asked for.
    case net::CellType::Text: return Text(Cut(v.Bytes(), kMaxOldText));
    case net::CellType::Real: return Number(v.AsReal());
    case net::CellType::Integer: return Number(static_cast<double>(v.AsInt64()));
    default: return Number(v.AsReal());  // currency: the amount (ten-thousandths divided out)
    }
}

}  // namespace

// Byte 0 is the low and byte 1 the high byte of the year, followed by month, day, hour, minute and
// second. The date is checked through CalendarToOleDate before the month indexes the name table.
// The output reads "DD-Mon-YYYY HH:MM.SS", with a dot before the seconds.
std::string TimestampText(const unsigned char* data, std::size_t length) {
    if (data == nullptr || length < 7) return "Invalid DateTime";
    base::CalendarRecord c;
    c.year = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
    c.month = data[2];
    c.day = data[3];
    c.hour = data[4];
    c.minute = data[5];
    c.second = data[6];
    double ole = 0;
    if (!base::CalendarToOleDate(c, ole)) return "Invalid DateTime";
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    std::snprintf(text, sizeof text, "%02d-%s-%d %02d:%02d.%02d", c.day, kMonths[c.month - 1], c.year, c.hour,
                  c.minute, c.second);
    return text;
}

bool IsQueryError(const net::KexoLibClient& answer) {
    const std::string_view type = answer.ReplyType();
    // An empty reply type is treated as an error, the same as "QERR".
    return type.empty() || type == "QERR";
}

PinboardValue ReadPinboardAnswer(const net::KexoLibClient& client, bool isAddress, std::size_t textLimit) {
    const net::ByteRange fields = client.SearchRange();
    const std::uint8_t* cursor = fields.data();
    const std::uint8_t* const end = fields.data() + fields.size();
    net::KexoField f;
    // NextField returns null on a malformed field, which ends the walk.
    while (cursor != nullptr && cursor < end) {
        const std::uint8_t* next = net::NextField(cursor, end, f);
        if (next == nullptr) break;
        cursor = next;
        base::TraceWritef("FieldId=%ld Len=%ld, eType=%c, pData=%8.8lx\n", static_cast<long>(f.id),
                           static_cast<long>(f.length), f.type, Address(f.data));
        if (f.id == 3) {
            switch (f.type) {
            // Each numeric type needs enough bytes, or the answer is empty. 'I' is an integer in
            // ten-thousandths: 25000 gives 2.5. An 'A' field answers empty with no fallback, while
            // an unknown type stops the walk and falls back to the older decoding.
            case 'E': if (f.length >= 4) return Number(Read<std::int32_t>(f.data)); return {};
            case 'I': if (f.length >= 8) return Number(static_cast<double>(Read<std::int64_t>(f.data)) / 10000.0); return {};
            case 'i': if (f.length >= 8) return Number(Read<double>(f.data)); return {};
            case 's': return Text(Cut(f.text(), textLimit));
            case 'y': return Text(TimestampText(f.data, f.length));
            case 'A': return {};
            default: break;
            }
            break;
        }
        if (f.id == 70) continue;
        // Any field other than 3, 70 or 71 (when an address is wanted) ends the walk.
        if (f.id == 71 && isAddress) return Text(Cut(f.text(), kMaxOldText));
        break;
    }
    // Address requests never use the older decoding; without field 71 they get an empty value.
    if (isAddress) return {};
    return ReadOlderValue(client);
}

}  // namespace pinboard
