/*
 * Steps a FieldWalker over a record's fields, holding the current field and its converted value;
 * at the end or at damaged bytes both are reset to empty.
 */
#include "net/kexo_client_decoder.h"

#include "net/kexo_client.h"

namespace net {

KexoLibClientDecoder::KexoLibClientDecoder(ByteRange record)
    : recordType_(RecordType(record)), walker_(RecordFields(record)) {}

KexoLibClientDecoder::KexoLibClientDecoder(const KexoLibClient& client)
    : recordType_(client.AnswerType()), walker_(client.SearchRange()) {}

bool KexoLibClientDecoder::Next() {
    if (walker_.Next(field_, &value_)) return true;
    field_ = KexoField();
    value_.Clear();
    return false;
}

}  // namespace net
