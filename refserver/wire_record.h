// Tagged records as the server writes and reads them, on top of the shared record code (KexoLibClient and the
// field walker): a four-character type, a 32-bit little-endian total length, then typed fields. The reader is
// bounded: a field whose stated size runs past its record ends the walk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/kexo_client.h"

namespace refserver {

// Builds one record (with at most one nested record open at a time) into a byte string.
class RecordWriter {
public:
    explicit RecordWriter(std::string_view type);

    void AddInt(uint32_t id, int32_t value);             // "E"
    void AddInt64(uint32_t id, int64_t value);           // "I"
    void AddDouble(uint32_t id, double value);           // "i"
    void AddNull(uint32_t id);                           // "A"
    void AddString(uint32_t id, std::string_view text);  // "t" up to 127 bytes, else "s"
    void AddUtcTime(uint32_t id, int year, int month, int day, int hour, int minute, int second, int millis);  // "y"

    void OpenNested(std::string_view type);  // "+" record; stays open until CloseNested
    void CloseNested();
    // "+" followed by a complete record built elsewhere (a sub-record that has sub-records of its own).
    // Closes any open nested record first.
    void AddNestedRecord(std::string_view record);

    std::string_view bytes() const;  // the record so far (valid until the next change)
    std::string Take() const { return std::string(bytes()); }

private:
    net::KexoLibClient client_;
};

// One field of a record as the reader reports it.
struct WireField {
    char type = 0;          // base type letter ("t" is reported as "s")
    int64_t id = 0;         // -1 for a nested record
    std::string_view data;  // the value bytes; for "+" the nested record from its type on
};

// A record read from bytes that are not trusted.
class RecordReader {
public:
    // Takes the first record of `bytes`; valid() is false when the header is missing or its length does not fit.
    explicit RecordReader(std::string_view bytes);

    bool valid() const { return valid_; }
    std::string_view type() const { return type_; }
    const std::vector<WireField>& fields() const { return fields_; }

    const WireField* Find(int64_t id, size_t occurrence = 0) const;
    std::optional<std::string> Text(int64_t id, size_t occurrence = 0) const;  // text of "s"/"t"; numbers as decimal
    std::optional<int64_t> Integer(int64_t id,
                                   size_t occurrence = 0) const;  // "E", "I", "B", or leading digits of text

private:
    bool valid_ = false;
    std::string_view type_;
    std::vector<WireField> fields_;
};

// Reads the 32-bit little-endian value at `p` (caller checked the bounds).
uint32_t ReadLe32(const char* p);
// A header-only record of the given type.
std::string EmptyRecord(std::string_view type);

}  // namespace refserver
