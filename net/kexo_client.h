// KexoLibClient: one request being built (the transmit buffer) plus the reply it received.
//
// Builder: BeginRecord writes a record header; every Add... appends one field and brings the record's
// length slot (and that of an open nested record) up to date, so the buffer always holds complete,
// sendable records. Getters read the reply record, or the transmit record when there is no reply, so
// the same calls work on a request being built and on bytes loaded with AttachTxBuffer.
//
// Untrusted bytes: every read is bounded by the bytes held; see net/kexo_field.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/calendar.h"
#include "base/field_value.h"
#include "net/byte_range.h"
#include "net/kexo_error_block.h"
#include "net/kexo_field.h"

namespace net {

class KexoLibHost;

// A column definition of an array reply ("COLD" nested record); numbered from 1.
struct KexoColumn {
    int number = 0;
    std::string name;  // field 3 of the column record
    std::size_t offset = 0;  // the column record within the reply
    std::uint32_t length = 0;
};

class KexoLibClient {
public:
    static constexpr std::size_t kInlineCapacity = 400;
    static constexpr std::size_t kMaxArrayElements = 832;
    // Nested-record searches over more than this many bytes use a skip index of every 2000th match.
    static constexpr std::size_t kSkipIndexMinRange = 300000;
    static constexpr std::size_t kSkipIndexStride = 2000;

    // Status word bits (status()).
    static constexpr std::uint32_t kStatusTimedOut = 1u << 0;
    static constexpr std::uint32_t kStatusNoConnection = 1u << 1;
    // Bit of the separate builder status word (builderStatus()).
    static constexpr std::uint32_t kStatusDuplicateField = 1u << 0;

    KexoLibClient();
    KexoLibClient(const KexoLibClient&) = delete;
    KexoLibClient& operator=(const KexoLibClient&) = delete;
    KexoLibClient(KexoLibClient&&) = default;
    KexoLibClient& operator=(KexoLibClient&&) = default;
    ~KexoLibClient();

    // ---- options and status ----
    // Short strings (on after construction): texts of 127 bytes or less are written as "t".
    void SetShortStrings(bool on) { shortStrings_ = on; }
    bool shortStrings() const { return shortStrings_; }
    // Duplicate check (off after construction): adding a field whose id is already in the record
    // sets kStatusDuplicateField; the field is still added.
    void SetDuplicateCheck(bool on) { duplicateCheck_ = on; }
    std::uint32_t builderStatus() const { return builderStatus_; }
    std::uint32_t status() const { return status_; }
    void SetStatusBits(std::uint32_t bits) { status_ |= bits; }
    void ClearStatus() { status_ = 0; }
    // False after an allocation failed; the next Reset clears it.
    bool ok() const { return !allocationFailed_; }

    // ---- builder ----
    // Empties the transmit buffer and the reply side and closes any open nested record.
    void Reset();
    // Writes a record header (4 type characters, shorter types padded with NUL, and length 8) after
    // the bytes already held and makes it the current record; closes any open nested record.
    bool BeginRecord(std::string_view type);

    // "t" or "s" per the short-string option; a null pointer or negative length writes an empty value.
    bool AddString(std::uint32_t id, const char* bytes, long length);
    bool AddString(std::uint32_t id, const char* text);  // zero-terminated
    bool AddString(std::uint32_t id, std::string_view text);
    bool AddString(std::uint32_t id, std::u16string_view wide);  // converted to the ANSI code page
    // Always "s"; the text is XML-unescaped while copied.
    bool AddXmlText(std::uint32_t id, const char* bytes, std::size_t length);
    bool AddInt(std::uint32_t id, std::int32_t value);     // "E"
    bool AddInt64(std::uint32_t id, std::int64_t value);   // "I", low 32 bits first
    bool AddDouble(std::uint32_t id, double value);        // "i"
    bool AddNull(std::uint32_t id);                        // "A"
    bool AddByte(std::uint32_t id, std::uint8_t value);    // "B"
    bool AddDecimal(std::uint32_t id, std::string_view text);  // "#" from e.g. "-123.45"
    bool AddDateTime(std::uint32_t id, const base::CalendarRecord& local);  // "."
    bool AddDateTimeNow(std::uint32_t id);                 // "." of the current local time
    bool AddUtcTime(std::uint32_t id, const base::CalendarRecord& utc);     // "y"
    bool AddUtcTimeNow(std::uint32_t id);                  // "y" of the current UTC time
    // Any fixed type: "A".."Z" with (letter - "A") bytes, "8" (32 bytes, ids up to 255), "i" (8),
    // "." (4), "y" (15); "!" writes a group of the bytes; "s" and "r" write a 4-byte length first.
    // Fixed sizes are exact: shorter input is padded with zero bytes, longer input cut.
    bool AddFixed(std::uint32_t id, char type, const void* bytes, std::size_t size);
    bool AddRaw(std::uint32_t id, const void* bytes, std::size_t size);     // "r"
    bool AddGroup(std::uint32_t id, ByteRange innerFields);                 // "!"
    // "j": a typed value with subtype S (4 int32, 8 int64, 40 double, others a byte string) and
    // parameter P. The id and P are written in the fewest bytes that hold them.
    bool AddTypedValue(std::uint32_t id, std::uint8_t subtype, std::uint32_t param, ByteRange payload);
    // "*": a metadata block holding the given entries (see MetadataText / MetadataField).
    bool AddMetadata(ByteRange entries);
    bool AddFiller();  // "-"
    // "+": opens a nested record; fields added while it is open belong to it. Only one nested record
    // is open at a time: opening another, BeginRecord or Reset closes it.
    bool OpenNested(std::string_view type);
    void CloseNested() { nestedStart_ = kNone; }
    // "+" with the other client's transmit record and, when it holds a reply, a second "+" with the
    // reply record.
    bool AddNestedCopy(const KexoLibClient& other);
    // "+" with the given record (its header first); the length is rewritten to match the bytes.
    bool AddNestedRecord(ByteRange record);
    // Adds a field read elsewhere (NextField) again under a new id, value unchanged.
    bool AddField(std::uint32_t id, const KexoField& field);
    // A field value: "A" empty or null, "E" 32-bit, "I" 64-bit, "i" double or money (as the amount),
    // "y" a time stamp (type 261), "." any other date, "s" texts and byte strings.
    bool AddValue(std::uint32_t id, const base::FieldValue& value);
    // True when a field of the current record has this id.
    bool HasField(std::uint32_t id) const;

    // Metadata entry helpers for AddMetadata: a text entry (field id f, not 1) and a complete field
    // (any field's bytes, as written by a builder).
    static void MetadataText(std::string& entries, std::uint8_t f, std::string_view text);
    static void MetadataField(std::string& entries, ByteRange fieldBytes);

    // ---- transmit buffer ----
    ByteRange TxBuffer() const;   // every byte held
    ByteRange TxRecord() const;   // the current record
    // Loads record bytes without a network exchange. With copy the client is reset and the bytes
    // copied; without it the client borrows them (the caller keeps them alive and unchanged; the
    // first Add copies them) and the record's own length bounds them when it is positive and not
    // larger than size. Fewer than 8 bytes just reset the client.
    void AttachTxBuffer(const void* data, std::size_t size, bool copy);

    // ---- XML forms ----
    std::string ToXml() const;
    // Parses the XML text form of a record into this client. Nesting deeper than kMaxXmlDepth ends
    // the parse. False when nothing could be added.
    static constexpr int kMaxXmlDepth = 32;
    bool FromXml(std::string_view text);

    // ---- reply side ----
    void ClearReply();
    bool AppendReply(ByteRange bytes);
    bool SetReply(ByteRange bytes) {
        ClearReply();
        return AppendReply(bytes);
    }
    ByteRange Reply() const { return ByteRange(reply_); }
    const std::uint8_t* ReplyStart() const { return reply_.data(); }
    std::size_t ReplyLength() const { return reply_.size(); }
    // An "ARAY" answer: loads it as the reply and indexes field 2 (announced count), field 7
    // (elements, at most 832; further ones are ignored), "COLD" nested records (columns) and
    // field 11 (error block).
    bool LoadArrayReply(ByteRange record);
    void IndexArrayReply();
    // A "QEOF" answer: a record longer than 8 bytes becomes the reply and its field 11 the error
    // block; the reply is marked complete.
    void LoadEndOfDataReply(ByteRange record);
    bool endOfData() const { return endOfData_; }
    void SetEndOfData(bool on) { endOfData_ = on; }
    bool isArray() const { return isArray_; }

    // ---- getters (n = occurrence, 0 for the first) ----
    // The bytes the getters read: the reply record's fields, or the transmit record's when the client
    // holds no reply.
    ByteRange SearchRange() const;
    // The type of the record the getters read ("" when there is none).
    std::string_view AnswerType() const;
    // The type of the reply record alone: "" when no reply record arrived or its type bytes begin with a
    // zero byte (a record without a type), whatever the transmit record holds.
    std::string_view ReplyType() const;

    bool GetData(std::uint32_t id, int n, KexoField& out) const;
    bool GetValue(std::uint32_t id, int n, base::FieldValue& out) const;
    bool GetInt(std::uint32_t id, int n, std::int32_t& out) const;
    bool GetInt(std::uint32_t id, std::int32_t& out) const { return GetInt(id, 0, out); }
    bool GetInt64(std::uint32_t id, int n, std::int64_t& out) const;
    bool GetDouble(std::uint32_t id, int n, double& out) const;
    bool GetDouble(std::uint32_t id, double& out) const { return GetDouble(id, 0, out); }
    // Copies at most size - 1 bytes and terminates them; the buffer is cleared first. With convert, a
    // field that is not text is turned into its value's text form; without it its bytes are copied.
    bool GetText(std::uint32_t id, char* buffer, std::size_t size, bool convert) const {
        return GetText(id, 0, buffer, size, convert);
    }
    bool GetText(std::uint32_t id, int n, char* buffer, std::size_t size, bool convert) const;
    bool GetText(std::uint32_t id, int n, std::string& out, bool convert) const;
    // Finds the n-th nested record of the given four-character type (any type when empty) and loads
    // it into target with AttachTxBuffer. Remembers the position found, so reading 0, 1, 2, ... in
    // order costs one step each; large ranges use a skip index.
    bool FindNested(std::string_view type, int n, KexoLibClient& target, bool copy) const;

    bool HasErrorBlock() const { return hasErrorBlock_; }
    const KexoLibErrorBlock& ErrorBlock() const { return errorBlock_; }
    void SetErrorBlock(const KexoLibErrorBlock& block) {
        errorBlock_ = block;
        hasErrorBlock_ = true;
    }

    std::size_t ElementCount() const { return elements_.size(); }
    ByteRange Element(std::size_t i) const;
    std::int32_t AnnouncedElementCount() const { return announcedCount_; }
    const std::vector<KexoColumn>& Columns() const { return columns_; }

    // ---- host link settings (the exchange itself lives with the host) ----
    void AttachHost(KexoLibHost* host) { host_ = host; }
    KexoLibHost* host() const { return host_; }
    int receiveTimeoutSeconds() const { return receiveTimeout_; }
    void SetReceiveTimeout(int seconds) { receiveTimeout_ = seconds; }
    bool trace() const { return trace_; }
    void SetTrace(bool on) { trace_ = on; }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    struct TypeKey {
        std::array<char, 4> type{};
        bool any = true;
        bool operator==(const TypeKey&) const = default;
    };
    struct SkipIndex {
        TypeKey key;
        std::vector<std::size_t> offsets;  // walk position of every 2000th match (2000th, 4000th, ...)
    };

    bool EnsureOwned();
    bool Grow(std::size_t add);
    bool Append(const void* bytes, std::size_t size);
    bool AppendZeros(std::size_t size);
    // Writes type byte (bit 7 for ids above 255) and id.
    bool BeginField(char type, std::uint32_t id);
    void FinishField();
    bool CheckDuplicate(std::uint32_t id);
    bool AddSized(char type, std::uint32_t id, const void* bytes, std::size_t size, unsigned lengthWidth);
    void InvalidateSearch() const;
    bool FindField(std::uint32_t id, int n, KexoField& out, base::FieldValue* value) const;
    static TypeKey MakeKey(std::string_view type);
    static bool Matches(const TypeKey& key, const KexoField& f);
    const SkipIndex* IndexFor(const TypeKey& key, ByteRange range, int n) const;

    // Transmit side. borrowed_ points at caller memory after AttachTxBuffer without copy.
    std::vector<std::uint8_t> tx_;
    const std::uint8_t* borrowed_ = nullptr;
    std::size_t borrowedSize_ = 0;
    bool hasRecord_ = false;
    std::size_t recordStart_ = 0;
    std::size_t nestedStart_ = kNone;
    bool shortStrings_ = true;
    bool duplicateCheck_ = false;
    bool allocationFailed_ = false;
    std::uint32_t builderStatus_ = 0;
    std::uint32_t status_ = 0;

    // Reply side.
    std::vector<std::uint8_t> reply_;
    std::vector<std::pair<std::size_t, std::uint32_t>> elements_;  // offset in reply_, length
    std::vector<KexoColumn> columns_;
    std::int32_t announcedCount_ = 0;
    KexoLibErrorBlock errorBlock_;
    bool hasErrorBlock_ = false;
    bool endOfData_ = false;
    bool isArray_ = false;

    // Search memory: the last nested record found and the skip indexes.
    mutable bool lastValid_ = false;
    mutable TypeKey lastKey_;
    mutable std::size_t lastOffset_ = 0;
    mutable std::size_t lastOccurrence_ = 0;
    mutable std::vector<SkipIndex> indexes_;
    mutable std::vector<TypeKey> indexlessTypes_;  // counted, too few matches for an index

    KexoLibHost* host_ = nullptr;
    int receiveTimeout_ = -1;
    bool trace_ = false;
};

}  // namespace net
