/*
 * Builds the bytes of the "LGIN" login record. A small writer starts with an 8-byte header (the
 * 4-byte type, then a 32-bit length) and appends one-byte-id fields of text, integer or 32-byte
 * block, rewriting the length after every field. BuildLoginRecord picks the fields from
 * LoginFields and, when present, from the credentials, in a fixed order.
 */
#include "net/transport/login_record.h"

#include <cstring>

namespace net {
namespace {

// A tiny writer for the few field kinds of the login record (one-byte ids only).
class RecordWriter {
public:
    explicit RecordWriter(const char type[4]) {
        bytes_.assign(type, type + 4);
        // The length placeholder of 8 means a record with no fields is exactly its header.
        Put32(8);
    }
    void Text(std::uint8_t id, std::string_view text) {
        // Text up to 127 bytes gets "t", the id and a one-byte length; longer text gets "s", the
        // id and a 4-byte length. A 5-byte name takes 8 bytes, a 200-byte one takes 206.
        if (text.size() <= 127) {
            bytes_.push_back('t');
            bytes_.push_back(id);
            bytes_.push_back(static_cast<std::uint8_t>(text.size()));
        } else {
            bytes_.push_back('s');
            bytes_.push_back(id);
            Put32(static_cast<std::uint32_t>(text.size()));
        }
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        Close();
    }
    void Int(std::uint8_t id, std::int32_t v) {
        bytes_.push_back('E');
        bytes_.push_back(id);
        // The cast keeps the same 32 bits, so -1 goes out as ff ff ff ff.
        Put32(static_cast<std::uint32_t>(v));
        Close();
    }
    void Block32(std::uint8_t id, const std::uint8_t* data) {
        bytes_.push_back('8');
        bytes_.push_back(id);
        // Always copies exactly 32 bytes, so data must point at that many.
        bytes_.insert(bytes_.end(), data, data + 32);
        Close();
    }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

private:
    void Put32(std::uint32_t v) {
        // Little-endian: 0x01020304 is written as 04 03 02 01.
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void Close() {
        // Stores the total size, header included, in bytes 4 to 7; an 8-byte header plus one
        // integer field gives 14.
        std::uint32_t n = static_cast<std::uint32_t>(bytes_.size());
        for (int i = 0; i < 4; ++i) bytes_[4 + i] = static_cast<std::uint8_t>(n >> (8 * i));
    }
    std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::vector<std::uint8_t> BuildLoginRecord(const LoginFields& f) {
    RecordWriter w("LGIN");
    w.Text(1, f.identity);
    if (!f.secondText.empty()) w.Text(5, f.secondText);
    w.Int(7, static_cast<std::int32_t>(f.processId));
    w.Int(8, f.protocol);
    if (f.clientNumber > 0) w.Int(9, f.clientNumber);
    // Without credentials, no credential fields are written.
    if (const KexoLibAuthoriseRequest* c = f.credentials) {
        if (!c->userName.empty()) w.Text(2, c->userName);
        if (!c->password.empty()) w.Text(3, c->password);
        if (!c->loginText.empty()) w.Text(20, c->loginText);
        w.Text(1, c->identity);
        if (c->option != 0) w.Int(19, c->option);
        if (c->HasCredentialBlock()) w.Block32(22, c->credentialBlock.data());
    }
    return w.Take();
}

}  // namespace net
