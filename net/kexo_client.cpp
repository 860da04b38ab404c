/*
 * Builds requests in the transmit buffer `tx_` and holds the received reply in `reply_`.
 * BeginRecord writes a header and records its offset in `recordStart_`. Every Add goes through
 * Grow and Append and ends with FinishField, which rewrites the length slot of the current record
 * and of the open nested record at `nestedStart_`. A buffer attached without copying stays
 * borrowed until the first write, when EnsureOwned copies it. A failed allocation is sticky: later
 * writes fail until Reset. Each change to either buffer calls InvalidateSearch, because the
 * remembered nested-record positions point into those bytes.
 */
#include "net/kexo_client.h"

#include "base/clock_calendar.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <thread>

#include "base/date_conversion.h"
#include "net/compact_time.h"
#include "net/packed_decimal.h"
#include "platform/ansi_text.h"
#include "platform/clock.h"

namespace net {

namespace {

// Upper bound on the extra capacity one growth step adds beyond the bytes needed.
constexpr std::size_t kMaxGrowthExtra = 13100000;
// Retries after the first failed reserve, so Grow makes 21 attempts with 20 pauses of 30 ms, about
// 0.6 s in all.
constexpr int kAllocationRetries = 20;

// Fewest bytes that hold v, used for the id and parameter widths of "j" fields: 0 and 255 give 1,
// 256 gives 2, 0x1000000 gives 4.
unsigned BytesFor(std::uint32_t v) {
    if (v <= 0xFF) return 1;
    if (v <= 0xFFFF) return 2;
    if (v <= 0xFFFFFF) return 3;
    return 4;
}

// A small field header under construction: type byte and id, then any length word.
struct Head {
    // 16 bytes fit the largest head built here: a long "j" head with 1 + 4 length bytes, 1 flag
    // byte, up to 4 id bytes, 1 subtype byte and up to 4 parameter bytes is 15. Byte, U32 and UN
    // do not check this bound.
    std::uint8_t bytes[16];
    std::size_t size = 0;
    void Byte(std::uint8_t b) { bytes[size++] = b; }
    void U32(std::uint32_t v) {
        StoreU32(bytes + size, v);
        size += 4;
    }
    // Writes the n lowest bytes of v, least significant first; for example v = 0x1234 and n = 2
    // give 0x34, 0x12.
    void UN(std::uint32_t v, unsigned n) {
        for (unsigned i = 0; i < n; ++i) bytes[size++] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    // Type byte with bit 7 and a four-byte id above 255, else a one-byte id.
    void TypeAndId(char type, std::uint32_t id) {
        // Ids above 255 cost five head bytes instead of two, and readers tell the forms apart by
        // bit 7 of the type byte.
        if (id > 255) {
            Byte(static_cast<std::uint8_t>(type) | 0x80);
            U32(id);
        } else {
            Byte(static_cast<std::uint8_t>(type));
            Byte(static_cast<std::uint8_t>(id));
        }
    }
};

}  // namespace

// Starts with 400 bytes of capacity. Once that fills, half the capacity is below 400, so the first
// growth adds 8192.
KexoLibClient::KexoLibClient() { tx_.reserve(kInlineCapacity); }

KexoLibClient::~KexoLibClient() = default;

// Clears buffers, record state and both status words but keeps the options (short strings,
// duplicate check) and the host settings. clear() keeps the vector's capacity.
void KexoLibClient::Reset() {
    tx_.clear();
    borrowed_ = nullptr;
    borrowedSize_ = 0;
    hasRecord_ = false;
    recordStart_ = 0;
    nestedStart_ = kNone;
    allocationFailed_ = false;
    builderStatus_ = 0;
    status_ = 0;
    ClearReply();
}

// Search memory holds offsets into the bytes the getters read, which may be the reply, so it is
// dropped with the reply.
void KexoLibClient::ClearReply() {
    reply_.clear();
    elements_.clear();
    columns_.clear();
    announcedCount_ = 0;
    errorBlock_.Clear();
    hasErrorBlock_ = false;
    endOfData_ = false;
    isArray_ = false;
    InvalidateSearch();
}

// Copy-on-write for borrowed bytes. The borrow is dropped before Grow, so a failed copy leaves the
// client with neither buffer. `recordStart_` stays valid because the copy starts at offset 0 just
// as the borrowed bytes did.
bool KexoLibClient::EnsureOwned() {
    if (borrowed_ == nullptr) return !allocationFailed_;
    const std::uint8_t* src = borrowed_;
    const std::size_t n = borrowedSize_;
    borrowed_ = nullptr;
    borrowedSize_ = 0;
    tx_.clear();
    if (!Grow(n)) return false;
    tx_.insert(tx_.end(), src, src + n);
    return true;
}

// Growth: nothing while the bytes needed stay below the capacity; otherwise the new capacity is the
// bytes needed plus half the old capacity (at most 13,100,000), or plus 8192 when that half is below
// 400. A failed allocation is retried 20 times, 30 ms apart; after that the client holds no buffer
// and reports failure until the next Reset.
bool KexoLibClient::Grow(std::size_t add) {
    if (allocationFailed_) return false;
    const std::size_t size = tx_.size();
    // Guards size + add against overflow before the sum is formed.
    if (add > tx_.max_size() - size) return false;
    const std::size_t needed = size + add;
    // The comparison is strict, so needed == capacity still grows. Example: capacity 400, size
    // 390, add 20 gives needed 410; half is 200, below 400, so the new capacity is 410 + 8192 =
    // 8602.
    if (needed < tx_.capacity()) return true;
    const std::size_t half = tx_.capacity() / 2;
    // With capacity 100000 the extra is 50000; with capacity 40,000,000 half is 20,000,000, so the
    // extra is capped at 13,100,000.
    const std::size_t extra = half < kInlineCapacity ? 8192 : (half < kMaxGrowthExtra ? half : kMaxGrowthExtra);
    const std::size_t newCapacity = needed + extra;
    for (int attempt = 0;; ++attempt) {
        try {
            tx_.reserve(newCapacity);
            return true;
        } catch (const std::exception&) {
            if (attempt >= kAllocationRetries) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    }
    // Frees the buffer itself, not only its contents. Clearing hasRecord_ makes every later Add
    // fail at its first check.
    std::vector<std::uint8_t>().swap(tx_);
    hasRecord_ = false;
    nestedStart_ = kNone;
    allocationFailed_ = true;
    InvalidateSearch();
    return false;
}

bool KexoLibClient::Append(const void* bytes, std::size_t size) {
    if (size == 0) return true;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    // Bytes from our own buffer would move when it grows: take a copy first.
    if (!tx_.empty() && p >= tx_.data() && p < tx_.data() + tx_.capacity()) {
        std::vector<std::uint8_t> copy(p, p + size);
        return Append(copy.data(), copy.size());
    }
    if (!Grow(size)) return false;
    tx_.insert(tx_.end(), p, p + size);
    return true;
}

bool KexoLibClient::AppendZeros(std::size_t size) {
    if (!Grow(size)) return false;
    tx_.resize(tx_.size() + size, 0);
    return true;
}

// Records are appended after any bytes already held, so one buffer can carry several records; only
// the one at `recordStart_` is extended. For example, type "AB" is written as 'A', 'B', 0, 0,
// followed by length 8.
bool KexoLibClient::BeginRecord(std::string_view type) {
    if (!EnsureOwned()) return false;
    if (!Grow(kRecordHeaderSize)) return false;
    nestedStart_ = kNone;
    recordStart_ = tx_.size();
    std::uint8_t header[kRecordHeaderSize] = {0, 0, 0, 0, kRecordHeaderSize, 0, 0, 0};
    std::memcpy(header, type.data(), type.size() < 4 ? type.size() : 4);
    tx_.insert(tx_.end(), header, header + kRecordHeaderSize);
    hasRecord_ = true;
    InvalidateSearch();
    return true;
}

// Each length counts from its own header to the end of the buffer. Example: header 8, then AddInt
// with id 5 ('E', 5 and 4 bytes) gives a record length of 14. An open nested record's length
// likewise covers its header and everything added since.
void KexoLibClient::FinishField() {
    StoreU32(tx_.data() + recordStart_ + 4, static_cast<std::uint32_t>(tx_.size() - recordStart_));
    if (nestedStart_ != kNone) {
        StoreU32(tx_.data() + nestedStart_ + 4, static_cast<std::uint32_t>(tx_.size() - nestedStart_));
    }
    InvalidateSearch();
}

// Only flags and never refuses. It runs before the append, so HasField does not see the field
// being added.
bool KexoLibClient::CheckDuplicate(std::uint32_t id) {
    if (duplicateCheck_ && HasField(id)) builderStatus_ |= kStatusDuplicateField;
    return true;
}

// Every field append goes through here: checks, room for head + body, both written, lengths updated.
bool KexoLibClient::AddSized(char type, std::uint32_t id, const void* bytes, std::size_t size,
                             unsigned lengthWidth) {
    if (!hasRecord_ || !EnsureOwned()) return false;
    Head h;
    h.TypeAndId(type, id);
    // lengthWidth 0 means a fixed type with no length word, 1 a one-byte length and 4 a four-byte
    // length.
    if (lengthWidth == 1) {
        if (size > 0xFF) return false;
        h.Byte(static_cast<std::uint8_t>(size));
    } else if (lengthWidth == 4) {
        if (size > 0xFFFFFFF0u) return false;
        h.U32(static_cast<std::uint32_t>(size));
    }
    // Keeps both the field size and the record's length slot within the 32-bit range the length
    // words can hold.
    if (size > 0xFFFFFFF0u - h.size || tx_.size() - recordStart_ > 0xFFFFFFF0u - h.size - size) return false;
    CheckDuplicate(id);
    // One Grow for head and body together, so the two Appends below do not each reallocate.
    if (!Grow(h.size + size)) return false;
    // A source inside our own buffer is copied by Append; the head is local.
    if (!Append(h.bytes, h.size)) return false;
    // A null source writes size zero bytes rather than failing.
    if (bytes != nullptr) {
        if (!Append(bytes, size)) return false;
    } else if (!AppendZeros(size)) {
        return false;
    }
    FinishField();
    return true;
}

// A null pointer or negative length becomes an empty value. With the option on, 127 bytes or fewer
// take "t" with a one-byte length; 200 bytes take "s" with a four-byte length.
bool KexoLibClient::AddString(std::uint32_t id, const char* bytes, long length) {
    if (bytes == nullptr || length < 0) length = 0;
    const auto n = static_cast<std::size_t>(length);
    if (shortStrings_ && n <= 127) return AddSized('t', id, bytes, n, 1);
    return AddSized('s', id, bytes, n, 4);
}

bool KexoLibClient::AddString(std::uint32_t id, const char* text) {
    return AddString(id, text, text ? static_cast<long>(std::strlen(text)) : 0L);
}

bool KexoLibClient::AddString(std::uint32_t id, std::string_view text) {
    // The length is passed on as long, so larger views are refused rather than truncated.
    if (text.size() > 0x7FFFFFFF) return false;
    return AddString(id, text.data(), static_cast<long>(text.size()));
}

bool KexoLibClient::AddString(std::uint32_t id, std::u16string_view wide) {
    return AddString(id, std::string_view(platform::WideToAnsi(wide.data(), wide.size())));
}

bool KexoLibClient::AddInt(std::uint32_t id, std::int32_t value) {
    std::uint8_t b[4];
    StoreU32(b, static_cast<std::uint32_t>(value));
    return AddSized('E', id, b, 4, 0);
}

bool KexoLibClient::AddInt64(std::uint32_t id, std::int64_t value) {
    const auto v = static_cast<std::uint64_t>(value);
    std::uint8_t b[8];
    // Low word first, matching the "I" layout the header documents.
    StoreU32(b, static_cast<std::uint32_t>(v));
    StoreU32(b + 4, static_cast<std::uint32_t>(v >> 32));
    return AddSized('I', id, b, 8, 0);
}

bool KexoLibClient::AddDouble(std::uint32_t id, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    std::uint8_t b[8];
    // The double's bit pattern is stored whole, low word first, so the value reads back bit for
    // bit, NaNs included.
    StoreU32(b, static_cast<std::uint32_t>(bits));
    StoreU32(b + 4, static_cast<std::uint32_t>(bits >> 32));
    return AddSized('i', id, b, 8, 0);
}

bool KexoLibClient::AddNull(std::uint32_t id) { return AddSized('A', id, nullptr, 0, 0); }

bool KexoLibClient::AddByte(std::uint32_t id, std::uint8_t value) { return AddSized('B', id, &value, 1, 0); }

// The packed-decimal bytes, including the id, come from EncodePackedDecimal. Append grows the
// buffer itself, so no separate room check is needed.
bool KexoLibClient::AddDecimal(std::uint32_t id, std::string_view text) {
    if (!hasRecord_ || !EnsureOwned()) return false;
    std::string field(1, '#');
    EncodePackedDecimal(text, id, field);
    CheckDuplicate(id);
    if (!Append(field.data(), field.size())) return false;
    FinishField();
    return true;
}

bool KexoLibClient::AddDateTime(std::uint32_t id, const base::CalendarRecord& c) {
    std::uint8_t b[4];
    StoreU32(b, EncodeCompactDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second));
    return AddSized('.', id, b, 4, 0);
}

bool KexoLibClient::AddDateTimeNow(std::uint32_t id) { return AddDateTime(id, base::CalendarFromClock(platform::LocalNow())); }

bool KexoLibClient::AddUtcTime(std::uint32_t id, const base::CalendarRecord& c) {
    std::uint8_t b[kTimestampSize];
    EncodeTimestamp(c, b);
    return AddSized('y', id, b, kTimestampSize, 0);
}

bool KexoLibClient::AddUtcTimeNow(std::uint32_t id) { return AddUtcTime(id, base::CalendarFromClock(platform::UtcNow())); }

// Letter types take (letter - 'A') bytes: 'A' 0, 'B' 1, 'E' 4, 'I' 8 and 'Z' 25. These match the
// sizes AddNull, AddByte, AddInt and AddInt64 write.
bool KexoLibClient::AddFixed(std::uint32_t id, char type, const void* bytes, std::size_t size) {
    std::size_t fixed;
    if (type >= 'A' && type <= 'Z') {
        fixed = static_cast<std::size_t>(type - 'A');
    } else {
        switch (type) {
            case '8':
                if (id > 255) return false;  // only the one-byte id form exists
                fixed = 32;
                break;
            case 'i':
                fixed = 8;
                break;
            case '.':
                fixed = 4;
                break;
            case 'y':
                fixed = kTimestampSize;
                break;
            case '!':
                return AddGroup(id, ByteRange(static_cast<const std::uint8_t*>(bytes), bytes ? size : 0));
            case 's':
            case 'r':
                return AddSized(type, id, bytes, bytes ? size : 0, 4);
            default:
                return false;
        }
    }
    // 32 bytes cover the largest fixed size, that of "8". Bytes beyond the input stay zero, which
    // gives the padding.
    std::uint8_t value[32] = {};
    if (bytes != nullptr) std::memcpy(value, bytes, size < fixed ? size : fixed);
    if (type == '8') {
        // The one-byte id is written even though the generic header would widen it.
        if (!hasRecord_ || !EnsureOwned()) return false;
        const std::uint8_t head[2] = {'8', static_cast<std::uint8_t>(id)};
        CheckDuplicate(id);
        if (!Grow(2 + fixed) || !Append(head, 2) || !Append(value, fixed)) return false;
        FinishField();
        return true;
    }
    return AddSized(type, id, value, fixed, 0);
}

bool KexoLibClient::AddRaw(std::uint32_t id, const void* bytes, std::size_t size) {
    return AddSized('r', id, bytes, bytes ? size : 0, 4);
}

// A group always carries a four-byte id, whatever its value. Its length word counts itself and the
// id, so 10 inner bytes give 18.
bool KexoLibClient::AddGroup(std::uint32_t id, ByteRange inner) {
    if (!hasRecord_ || !EnsureOwned()) return false;
    if (inner.size() > 0xFFFFFFF0u - 8) return false;
    Head h;
    h.Byte('!');
    h.U32(id);
    h.U32(static_cast<std::uint32_t>(inner.size() + 8));
    CheckDuplicate(id);
    if (!Grow(h.size + inner.size()) || !Append(h.bytes, h.size) || !Append(inner.data(), inner.size())) return false;
    FinishField();
    return true;
}

// Layout: "j", the inner length (one byte, or bit 7 with four bytes), a flag byte (bits 0-1 id
// width - 1, bits 2-3 parameter width - 1), id, subtype, parameter, payload. Example: id 300,
// param 7, 4 payload bytes give widths 2 and 1, inner 9 and flag 1.
bool KexoLibClient::AddTypedValue(std::uint32_t id, std::uint8_t subtype, std::uint32_t param, ByteRange payload) {
    if (!hasRecord_ || !EnsureOwned()) return false;
    const unsigned idBytes = BytesFor(id);
    const unsigned paramBytes = BytesFor(param);
    if (payload.size() > 0xFFFFFFF0u - 16) return false;
    const std::size_t inner = 1 + idBytes + 1 + paramBytes + payload.size();
    Head h;
    if (inner <= 0xFF) {
        h.Byte('j');
        h.Byte(static_cast<std::uint8_t>(inner));
    } else {
        h.Byte(static_cast<std::uint8_t>('j' | 0x80));
        h.U32(static_cast<std::uint32_t>(inner));
    }
    h.Byte(static_cast<std::uint8_t>((idBytes - 1) | ((paramBytes - 1) << 2)));
    h.UN(id, idBytes);
    h.Byte(subtype);
    h.UN(param, paramBytes);
    CheckDuplicate(id);
    if (!Grow(h.size + payload.size()) || !Append(h.bytes, h.size) || !Append(payload.data(), payload.size())) {
        return false;
    }
    FinishField();
    return true;
}

// A metadata block has no id and skips the duplicate check. Its length word counts itself, so
// entries + 4.
bool KexoLibClient::AddMetadata(ByteRange entries) {
    if (!hasRecord_ || !EnsureOwned()) return false;
    if (entries.size() > 0xFFFFFFF0u - 4) return false;
    Head h;
    h.Byte('*');
    h.U32(static_cast<std::uint32_t>(entries.size() + 4));
    if (!Grow(h.size + entries.size()) || !Append(h.bytes, h.size) || !Append(entries.data(), entries.size())) {
        return false;
    }
    FinishField();
    return true;
}

// Bit 7 of f selects a four-byte length. Otherwise the length is one byte and the text is cut to
// 255 bytes: a 300-byte text with f = 3 writes length 255 and its first 255 bytes.
void KexoLibClient::MetadataText(std::string& entries, std::uint8_t f, std::string_view text) {
    entries += static_cast<char>(f);
    if (f & 0x80) {
        std::uint8_t b[4];
        StoreU32(b, static_cast<std::uint32_t>(text.size()));
        entries.append(reinterpret_cast<const char*>(b), 4);
    } else {
        entries += static_cast<char>(text.size() < 255 ? text.size() : 255);
        text = text.substr(0, 255);
    }
    entries.append(text);
}

// Marker 1 followed by the raw field bytes; this is why text entries must not use field id 1.
void KexoLibClient::MetadataField(std::string& entries, ByteRange fieldBytes) {
    entries += '\x01';
    entries.append(reinterpret_cast<const char*>(fieldBytes.data()), fieldBytes.size());
}

// A single "-" byte with no id. HasField ignores fillers.
bool KexoLibClient::AddFiller() {
    if (!hasRecord_ || !EnsureOwned()) return false;
    const std::uint8_t b = '-';
    if (!Append(&b, 1)) return false;
    FinishField();
    return true;
}

// Writes '+', four type bytes and length 8. nestedStart_ is cleared first, so a failed open leaves
// no record open and any previous nested record closed.
bool KexoLibClient::OpenNested(std::string_view type) {
    if (!hasRecord_ || !EnsureOwned()) return false;
    std::uint8_t b[9] = {'+', 0, 0, 0, 0, kRecordHeaderSize, 0, 0, 0};
    std::memcpy(b + 1, type.data(), type.size() < 4 ? type.size() : 4);
    nestedStart_ = kNone;
    if (!Grow(sizeof b)) return false;
    // Points one past '+', at the nested header, so FinishField writes the nested length into that
    // header's length slot.
    const std::size_t at = tx_.size() + 1;
    if (!Append(b, sizeof b)) return false;
    nestedStart_ = at;
    FinishField();
    return true;
}

// Fewer than 8 bytes cannot hold a header and are refused. The stated length is replaced by the
// real size, so a wrong length in the source does not carry over.
bool KexoLibClient::AddNestedRecord(ByteRange record) {
    if (!hasRecord_ || !EnsureOwned()) return false;
    if (record.size() < kRecordHeaderSize || record.size() > 0xFFFFFFF0u) return false;
    // Copied first: the record may live in our own buffer.
    std::vector<std::uint8_t> bytes(record.begin(), record.end());
    StoreU32(bytes.data() + 4, static_cast<std::uint32_t>(bytes.size()));
    const std::uint8_t plus = '+';
    if (!Grow(1 + bytes.size()) || !Append(&plus, 1) || !Append(bytes.data(), bytes.size())) return false;
    FinishField();
    return true;
}

// Both records are copied before anything is added, so this works even when other is this client,
// whose buffer the first add may move. An empty transmit or reply record is skipped.
bool KexoLibClient::AddNestedCopy(const KexoLibClient& other) {
    ByteRange own = FirstRecord(other.TxBuffer());
    ByteRange reply = FirstRecord(other.Reply());
    std::vector<std::uint8_t> ownCopy(own.begin(), own.end());
    std::vector<std::uint8_t> replyCopy(reply.begin(), reply.end());
    bool ok = true;
    if (!ownCopy.empty()) ok = AddNestedRecord(ownCopy);
    if (ok && !replyCopy.empty()) ok = AddNestedRecord(replyCopy);
    return ok;
}

// Fixed types go through AddFixed with the field's length, so sizes are normalised to the fixed
// width. "+", "*" and "-" ignore id, since those forms carry none.
bool KexoLibClient::AddField(std::uint32_t id, const KexoField& f) {
    if (f.type >= 'A' && f.type <= 'Z') return AddFixed(id, f.type, f.data, f.length);
    switch (f.type) {
        case 's':
            return AddString(id, reinterpret_cast<const char*>(f.data), static_cast<long>(f.length));
        case 'r':
            return AddRaw(id, f.data, f.length);
        case 'i':
        case '.':
        case 'y':
        case '8':
            return AddFixed(id, f.type, f.data, f.length);
        case '#': {
            PackedDecimalLayout layout;
            if (!ParsePackedDecimal(f.data, f.length, layout)) return false;
            if (!hasRecord_ || !EnsureOwned()) return false;
            std::string field(1, '#');
            // Bit 5 of the decimal's flag byte marks a long form with one extra byte after it. Bit
            // 6 is recomputed for the new id: set for a four-byte id above 255, clear for a
            // one-byte id.
            const bool longForm = (f.data[0] & 0x20) != 0;
            field += static_cast<char>((f.data[0] & ~0x40) | (id > 255 ? 0x40 : 0));
            if (longForm) field += static_cast<char>(f.data[1]);
            Head h;
            h.UN(id, id > 255 ? 4 : 1);
            field.append(reinterpret_cast<const char*>(h.bytes), h.size);
            field.append(reinterpret_cast<const char*>(f.data + layout.digitsOffset), layout.bcdBytes);
            CheckDuplicate(id);
            if (!Append(field.data(), field.size())) return false;
            FinishField();
            return true;
        }
        case 'j':
            return AddTypedValue(id, f.subtype, f.param, f.bytes());
        case '!':
            return AddGroup(id, f.bytes());
        case '+':
            return AddNestedRecord(f.bytes());
        case '*':
            return AddMetadata(f.bytes());
        case '-':
            return AddFiller();
        default:
            return false;
    }
}

bool KexoLibClient::AddValue(std::uint32_t id, const base::FieldValue& v) {
    using base::Storage;
    // Dates stored as a calendar are used directly and broken-down ones are converted. Any other
    // storage is read as an OLE date number.
    if (v.IsEmptyOrNull()) return AddNull(id);
    if (v.IsDate()) {
        base::CalendarRecord c;
        switch (v.storage()) {
            case Storage::Calendar:
                c = v.Calendar();
                break;
            case Storage::BrokenDown:
                c = base::BrokenDownToCalendar(v.BrokenDown());
                break;
            default:
                base::OleDateToCalendar(v.AsReal(), c);
                break;
        }
        return v.type() == base::type_code::kTimestamp ? AddUtcTime(id, c) : AddDateTime(id, c);
    }
    switch (v.storage()) {
        case Storage::Int32:
            return AddInt(id, v.AsInt32());
        case Storage::Int64:
            // Money held as a 64-bit integer is sent as its amount in a double, not as the raw
            // integer.
            return v.IsMoney() ? AddDouble(id, v.AsReal()) : AddInt64(id, v.AsInt64());
        case Storage::Double:
            return AddDouble(id, v.AsReal());
        case Storage::Bytes:
            return AddSized('s', id, v.Bytes().data(), v.Bytes().size(), 4);
        default:
            return AddNull(id);
    }
}

// A full walk on each call, so with the duplicate check on each Add costs time in proportion to
// the record size.
bool KexoLibClient::HasField(std::uint32_t id) const {
    FieldWalker walker(RecordFields(TxRecord()));
    KexoField f;
    while (walker.Next(f)) {
        if (f.id == id && f.type != '-') return true;
    }
    return false;
}

ByteRange KexoLibClient::TxBuffer() const {
    if (borrowed_ != nullptr) return ByteRange(borrowed_, borrowedSize_);
    return ByteRange(tx_);
}

// Runs from `recordStart_` to the end of the buffer, and is empty when no record is current or the
// offset lies past the bytes held.
ByteRange KexoLibClient::TxRecord() const {
    if (!hasRecord_) return {};
    ByteRange all = TxBuffer();
    if (recordStart_ >= all.size()) return {};
    return all.subspan(recordStart_);
}

// Reset runs first, so the previous content goes even when the new bytes are rejected.
void KexoLibClient::AttachTxBuffer(const void* data, std::size_t size, bool copy) {
    Reset();
    if (data == nullptr || size < kRecordHeaderSize) return;
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (copy) {
        if (!Grow(size)) return;
        tx_.insert(tx_.end(), p, p + size);
    } else {
        // Borrowed size example: with size 100, a stated length of 60 gives 60, while 0 or 200
        // gives 100. The copying path keeps all size bytes.
        const std::uint32_t stated = LoadU32(p + 4);
        borrowed_ = p;
        borrowedSize_ = stated > 0 && stated <= size ? stated : size;
    }
    hasRecord_ = true;
    recordStart_ = 0;
}

// Unlike Grow, a failed reserve here returns false and leaves the reply unchanged, with no sticky
// failure state.
bool KexoLibClient::AppendReply(ByteRange bytes) {
    if (bytes.empty()) return true;
    // Growth of the reply: by the added size plus 1024 bytes (from an empty buffer: by the added size).
    const std::size_t needed = reply_.size() + bytes.size();
    if (needed > reply_.capacity()) {
        // Example: an empty buffer plus 500 bytes reserves 500. Adding 100 more needs 600 and
        // reserves 500 + 100 + 1024 = 1624.
        const std::size_t grown = reply_.capacity() == 0 ? bytes.size() : reply_.capacity() + bytes.size() + 1024;
        try {
            reply_.reserve(grown > needed ? grown : needed);
        } catch (const std::exception&) {
            return false;
        }
    }
    reply_.insert(reply_.end(), bytes.begin(), bytes.end());
    InvalidateSearch();
    return true;
}

}  // namespace net
