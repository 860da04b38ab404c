// KexoLibClientDecoder: a typed walk over the fields of a record, keeping the current field's id,
// type and value. Used by library code that turns records into text.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/field_value.h"
#include "net/byte_range.h"
#include "net/kexo_field.h"

namespace net {

class KexoLibClient;

class KexoLibClientDecoder {
public:
    // Over a whole record (header first).
    explicit KexoLibClientDecoder(ByteRange record);
    // Over the record a client's getters read (its reply, else its transmit record). The client must
    // outlive the decoder and stay unchanged.
    explicit KexoLibClientDecoder(const KexoLibClient& client);

    // Reads the next field; false at the end of the record or at damaged bytes.
    bool Next();

    std::string_view recordType() const { return recordType_; }
    std::uint32_t id() const { return field_.id; }
    char type() const { return field_.type; }
    const KexoField& field() const { return field_; }
    const base::FieldValue& value() const { return value_; }

private:
    std::string_view recordType_;
    FieldWalker walker_;
    KexoField field_;
    base::FieldValue value_;
};

}  // namespace net
