// The reply side of KexoLibClient: field look-up by id and occurrence, value conversion, nested
// record search with its skip index, and array replies.
#include <algorithm>
#include <cstring>

#include "base/field_text.h"
#include "net/field_conversion.h"
#include "net/kexo_client.h"

namespace net {

namespace {
// Skip indexes kept per client, one per record type searched; the oldest is dropped beyond this.
constexpr std::size_t kMaxSkipIndexes = 8;
}  // namespace

// Getters read the reply once one is set and the record being built until then, so a client can be
// queried before a reply arrives. RecordFields drops the header, so a reply too short for a header
// yields no fields.
ByteRange KexoLibClient::SearchRange() const {
    if (!reply_.empty()) return RecordFields(ByteRange(reply_));
    return RecordFields(TxBuffer());
}

std::string_view KexoLibClient::AnswerType() const {
    if (!reply_.empty()) return RecordType(ByteRange(reply_));
    return RecordType(TxBuffer());
}

// Unlike AnswerType, looks only at the reply, and reports no type when the header's type is empty
// or starts with a NUL byte.
std::string_view KexoLibClient::ReplyType() const {
    const std::string_view type = RecordType(ByteRange(reply_));
    if (type.empty() || type.front() == '\0') return {};
    return type;
}

// Skip-index offsets and the remembered position are byte offsets into the searched range, so they
// hold only while those bytes stay unchanged; this drops all of them. It is const because these
// members act as caches.
void KexoLibClient::InvalidateSearch() const {
    lastValid_ = false;
    indexes_.clear();
    indexlessTypes_.clear();
}

// Fillers and empty metadata blocks carry no value and are not found by id.
bool KexoLibClient::FindField(std::uint32_t id, int n, KexoField& out, base::FieldValue* value) const {
    // n is the 0-based occurrence among fields with this id, and a negative n finds nothing. The
    // walk stops at the end or at damaged bytes, so a field after the damage is not found.
    if (n < 0) return false;
    FieldWalker walker(SearchRange());
    KexoField f;
    while (walker.Next(f)) {
        if (f.id != id || f.type == '-' || f.type == '*') continue;
        // Counts down past earlier matches. For n = 1 the first match lowers n to 0 and is
        // skipped; the second is returned.
        if (n-- > 0) continue;
        out = f;
        if (value != nullptr) {
            // Convert only the field found.
            FieldWalker one(f.start, walker.position());
            KexoField again;
            one.Next(again, value);
        }
        return true;
    }
    return false;
}

bool KexoLibClient::GetData(std::uint32_t id, int n, KexoField& out) const { return FindField(id, n, out, nullptr); }

bool KexoLibClient::GetValue(std::uint32_t id, int n, base::FieldValue& out) const {
    KexoField f;
    // Cleared before the search, so an absent field leaves an empty value.
    out.Clear();
    return FindField(id, n, f, &out);
}

bool KexoLibClient::GetInt(std::uint32_t id, int n, std::int32_t& out) const {
    // Cleared first, so a failed look-up leaves 0 rather than the caller's old value. The same
    // holds for the other numeric getters.
    out = 0;
    KexoField f;
    if (!FindField(id, n, f, nullptr)) return false;
    out = FieldToInt32(f);
    return true;
}

bool KexoLibClient::GetInt64(std::uint32_t id, int n, std::int64_t& out) const {
    out = 0;
    KexoField f;
    if (!FindField(id, n, f, nullptr)) return false;
    out = FieldToInt64(f);
    return true;
}

bool KexoLibClient::GetDouble(std::uint32_t id, int n, double& out) const {
    out = 0.0;
    KexoField f;
    if (!FindField(id, n, f, nullptr)) return false;
    out = FieldToDouble(f);
    return true;
}

bool KexoLibClient::GetText(std::uint32_t id, int n, std::string& out, bool convert) const {
    out.clear();
    KexoField f;
    base::FieldValue value;
    // A value is converted only when convert is set. Without it, the text is the field's raw
    // bytes.
    if (!FindField(id, n, f, convert ? &value : nullptr)) return false;
    // Text fields are copied as they stand even when converting. Other types go through their
    // converted value, so an int 42 becomes "42".
    if (f.type == 's' || !convert) {
        out.assign(f.text());
    } else {
        out = base::ValueToText(value);
    }
    return true;
}

bool KexoLibClient::GetText(std::uint32_t id, int n, char* buffer, std::size_t size, bool convert) const {
    // Clears the start of the buffer before the look-up, so an absent field reads as an empty
    // string. Only four bytes are touched, or one when size is 3 or less.
    if (buffer != nullptr && size > 0) std::memset(buffer, 0, size > 3 ? 4 : 1);
    std::string text;
    if (!GetText(id, n, text, convert)) return false;
    if (buffer == nullptr || size == 0) return true;
    // At most size - 1 bytes are copied, leaving room for the terminator. Size 5 with "abcdefgh"
    // gives "abcd"; size 1 gives an empty string even when the field exists.
    const std::size_t len = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), len);
    buffer[len] = '\0';
    return true;
}

// An empty type makes a key that matches every nested record. Otherwise at most the first four
// characters are copied into the key.
KexoLibClient::TypeKey KexoLibClient::MakeKey(std::string_view type) {
    TypeKey key;
    key.any = type.empty();
    std::memcpy(key.type.data(), type.data(), std::min<std::size_t>(type.size(), 4));
    return key;
}

bool KexoLibClient::Matches(const TypeKey& key, const KexoField& f) {
    // Only '+' fields are nested records. Their first four data bytes are the type compared with
    // the key.
    if (f.type != '+') return false;
    return key.any || std::memcmp(f.data, key.type.data(), 4) == 0;
}

// Over a large range, the first search past occurrence 0 counts the matches; with more than 2000 it
// keeps the walk position of every 2000th match (the 2000th, the 4000th, ...).
const KexoLibClient::SkipIndex* KexoLibClient::IndexFor(const TypeKey& key, ByteRange range, int n) const {
    // An index already built is returned for any n, even 0, until InvalidateSearch drops it.
    for (const SkipIndex& index : indexes_) {
        if (index.key == key) return &index;
    }
    // Small ranges and occurrence 0 never pay for a full count of the range.
    if (range.size() <= kSkipIndexMinRange || n <= 0) return nullptr;
    // A type already counted with too few matches is not counted again.
    if (std::find(indexlessTypes_.begin(), indexlessTypes_.end(), key) != indexlessTypes_.end()) return nullptr;

    SkipIndex index;
    index.key = key;
    std::size_t count = 0;
    FieldWalker walker(range);
    KexoField f;
    // before holds the position ahead of the field just read, so each stored offset is where a
    // matching field starts. The 2000th match (occurrence 1999) goes to offsets[0] and the 4000th
    // to offsets[1].
    const std::uint8_t* before = walker.position();
    while (walker.Next(f)) {
        if (Matches(key, f) && ++count % kSkipIndexStride == 0) {
            index.offsets.push_back(static_cast<std::size_t>(before - range.data()));
        }
        before = walker.position();
    }
    // With 2000 matches or fewer the type is noted as indexless, so later searches skip the full
    // count.
    if (count <= kSkipIndexStride) {
        indexlessTypes_.push_back(key);
        return nullptr;
    }
    // Beyond eight indexes the oldest is evicted. The returned pointer points into indexes_ and
    // holds only until that vector next changes.
    if (indexes_.size() >= kMaxSkipIndexes) indexes_.erase(indexes_.begin());
    indexes_.push_back(std::move(index));
    return &indexes_.back();
}

bool KexoLibClient::FindNested(std::string_view type, int n, KexoLibClient& target, bool copy) const {
    // Negative occurrences and a search into the client itself both fail.
    if (n < 0 || &target == this) return false;
    const ByteRange range = SearchRange();
    if (range.empty()) return false;
    const TypeKey key = MakeKey(type);

    std::size_t startOffset = 0;
    std::size_t startOccurrence = 0;  // occurrence number of the first match at or after startOffset
    if (const SkipIndex* index = IndexFor(key, range, n);
        index != nullptr && static_cast<std::size_t>(n) >= kSkipIndexStride) {
        // Picks the last indexed match at or before n. For n = 4500, k = 1 and offsets[1] is
        // occurrence 3999, leaving 501 matches to pass; for n = 2000, k = 0 and the walk starts at
        // occurrence 1999. Occurrences below 2000 walk from the start.
        std::size_t k = (static_cast<std::size_t>(n) - kSkipIndexStride) / kSkipIndexStride;
        // When n lies past the last indexed match, the walk starts from that match and fails if n
        // lies beyond the last match of all.
        if (k >= index->offsets.size()) k = index->offsets.size() - 1;
        startOffset = index->offsets[k];
        startOccurrence = kSkipIndexStride * (k + 1) - 1;
    }
    // The remembered position serves when it is at or before the wanted occurrence and nearer than
    // the indexed one, so in-order reading costs one step per record.
    if (lastValid_ && lastKey_ == key && lastOccurrence_ <= static_cast<std::size_t>(n) &&
        lastOccurrence_ >= startOccurrence && lastOffset_ < range.size()) {
        startOffset = lastOffset_;
        startOccurrence = lastOccurrence_;
    }

    // Both start points sit on a match, which the walk counts again. Asking for the remembered
    // occurrence again finds it at once with remaining 0.
    std::size_t remaining = static_cast<std::size_t>(n) - startOccurrence;
    FieldWalker walker(range.data() + startOffset, range.data() + range.size());
    KexoField f;
    const std::uint8_t* before = walker.position();
    while (walker.Next(f)) {
        if (Matches(key, f)) {
            if (remaining == 0) {
                lastValid_ = true;
                lastKey_ = key;
                // Remembers where the match starts, not the position past it, following the same
                // convention as the skip index.
                lastOffset_ = static_cast<std::size_t>(before - range.data());
                lastOccurrence_ = static_cast<std::size_t>(n);
                // The target is given the nested record's bytes, starting with its type, with the
                // copy flag passed on.
                target.AttachTxBuffer(f.data, f.length, copy);
                return true;
            }
            --remaining;
        }
        before = walker.position();
    }
    // A miss forgets the remembered position, so the next search starts from the index or from the
    // range start.
    lastValid_ = false;
    return false;
}

ByteRange KexoLibClient::Element(std::size_t i) const {
    // Elements are stored as offsets and lengths into reply_, so each range is built from the
    // current reply bytes. An index past the stored elements gives an empty range.
    if (i >= elements_.size()) return {};
    return ByteRange(reply_.data() + elements_[i].first, elements_[i].second);
}

bool KexoLibClient::LoadArrayReply(ByteRange record) {
    // A reply that SetReply rejects is not indexed, and the element and column lists stay as they
    // were.
    if (!SetReply(record)) return false;
    IndexArrayReply();
    return true;
}

void KexoLibClient::IndexArrayReply() {
    // Each load rebuilds the lists from scratch and marks the client as holding an array reply.
    elements_.clear();
    columns_.clear();
    announcedCount_ = 0;
    isArray_ = true;
    const ByteRange fields = RecordFields(ByteRange(reply_));
    FieldWalker walker(fields);
    KexoField f;
    while (walker.Next(f)) {
        // Nested records never reach the id tests below. Only those typed COLD become columns,
        // numbered from 1 in the order they are met.
        if (f.type == '+') {
            if (std::memcmp(f.data, "COLD", 4) != 0) continue;
            KexoColumn column;
            column.number = static_cast<int>(columns_.size()) + 1;
            column.offset = static_cast<std::size_t>(f.data - reply_.data());
            column.length = f.length;
            FieldWalker inner(RecordFields(f.bytes()));
            KexoField c;
            base::FieldValue v;
            while (inner.Next(c, &v)) {
                // Field 3 of a column record is its name. Text is taken as it stands, other types
                // as converted text, and the fields after it are ignored.
                if (c.id == 3) {
                    column.name = c.type == 's' ? std::string(c.text()) : base::ValueToText(v);
                    break;
                }
            }
            columns_.push_back(std::move(column));
        } else if (f.id == 2) {
            // The announced count is kept apart from the stored elements, so 900 announced may
            // leave only kMaxArrayElements kept.
            announcedCount_ = FieldToInt32(f);
        } else if (f.id == 7) {
            // Elements beyond the table's size are ignored.
            if (elements_.size() < kMaxArrayElements) {
                elements_.emplace_back(static_cast<std::size_t>(f.data - reply_.data()), f.length);
            }
        } else if (f.id == 11) {
            // A later field 11 overwrites the error block from an earlier one.
            errorBlock_.FromField(f);
            hasErrorBlock_ = true;
        }
    }
}

void KexoLibClient::LoadEndOfDataReply(ByteRange record) {
    // Only a record with bytes beyond its header is stored, so a header-only record leaves the
    // reply unset. Only the first field 11 that is neither a filler nor an empty block is read.
    if (record.size() > kRecordHeaderSize && SetReply(record)) {
        FieldWalker walker(RecordFields(ByteRange(reply_)));
        KexoField f;
        while (walker.Next(f)) {
            if (f.id == 11 && f.type != '-' && f.type != '*') {
                errorBlock_.FromField(f);
                hasErrorBlock_ = true;
                break;
            }
        }
    }
    // Set on every call, even when the record was too short or was rejected.
    endOfData_ = true;
}

}  // namespace net
