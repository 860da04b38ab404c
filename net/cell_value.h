// Cell values: the compact single-value encoding some older replies carry instead of a typed field.
// One type byte, then its data:
//
//   1  1 byte   integer (unsigned byte)        17  8 bytes  currency (64-bit, value x 10,000)
//   2  2 bytes  integer (16-bit)               18  8 bytes  date (double, OLE date)
//   4  4 bytes  integer (32-bit)               19/20/21     integer 0 / 1 / -1
//   16 8 bytes  real (double)                  32  4-byte length, text
//   33          empty text                     34  1-byte length, then that many bytes of text
//   253         no value (a null cell)         255          end of the cells
//
// Any other type byte, or data cut short, is an error.
#pragma once

#include <cstdint>
#include <string>

#include "base/field_value.h"
#include "net/byte_range.h"

namespace net {

enum class CellType : int {
    Error = 0,
    Text = 2,
    Real = 3,
    Integer = 4,
    Date = 5,
    Currency = 6,
    Null = 253,
    End = 255,
};

struct CellValue {
    CellType type = CellType::Error;
    std::uint8_t code = 0;  // the type byte read
    // Integers as 32-bit values, reals as doubles, currency as money (ten-thousandths), dates as OLE
    // dates (type 5), texts as bytes; empty for null, end and error.
    base::FieldValue value;
};

// Reads one cell at the start of cursor and moves cursor past it. Returns false, with type Error and
// cursor unchanged, for an unknown type byte, data cut short or an empty cursor.
bool ReadCellValue(ByteRange& cursor, CellValue& out);

// The display text of a cell: integers "%ld"; reals "%f"; currency as the whole part and the
// hundredths ("%ld.%2.2ld", the sign in front); dates in the user's short date form; codes 19, 20,
// 21 as "0", "1", "-1"; texts as themselves; null, end and errors as "".
std::string FormatCellValue(const CellValue& cell);

}  // namespace net
