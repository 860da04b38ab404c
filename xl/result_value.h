// Field values decoded from server replies, turned into version-12 results.
#pragma once

#include "base/field_value.h"
#include "xl/xl_api.h"

namespace xl {

// An integer field value becomes an integer result (one that does not fit 32 bits becomes a number),
// a real value a number, anything else its text form stored as SetResultText12 does. The caller adds
// the DLL-free bit when the record came from AllocResult12.
void SetResultValue12(xl::XLOPER12* result, const base::FieldValue& value);

}  // namespace xl
