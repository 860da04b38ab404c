/*
 * Decodes one cell (a type byte plus its data) into a typed FieldValue, and turns a decoded cell
 * into display text. ReadCellValue checks each length before reading and builds the result in
 * locals. It writes type, code and value and moves the cursor only after the whole cell has been
 * found, so a failing read leaves the cursor where it was. FormatCellValue picks the text form by
 * the decoded type.
 */
#include "net/cell_value.h"

#include <cstdio>

#include "base/date_conversion.h"
#include "base/number_text.h"
#include "platform/locale.h"

namespace net {

bool ReadCellValue(ByteRange& cursor, CellValue& out) {
    using base::FieldValue;
    // Reset first, so every false return leaves out with type Error and an empty value.
    out = CellValue();
    if (cursor.empty()) return false;
    const std::uint8_t code = cursor[0];
    const std::uint8_t* d = cursor.data() + 1;
    // The cursor is non-empty here, so this subtraction cannot underflow.
    const std::size_t available = cursor.size() - 1;
    std::size_t used = 0;  // data bytes after the type byte
    CellType type = CellType::Error;
    FieldValue value;
    auto need = [&](std::size_t n) { return available >= n; };
    switch (code) {
        case 1:
            if (!need(1)) return false;
            type = CellType::Integer;
            // d[0] is unsigned, so 200 stays 200 rather than becoming -56.
            value = FieldValue::FromInt32(d[0]);
            used = 1;
            break;
        case 2:
            if (!need(2)) return false;
            type = CellType::Integer;
            // The int16 cast supplies the sign: 0x18, 0xFC is 0xFC18, which is -1000.
            value = FieldValue::FromInt32(static_cast<std::int16_t>(LoadU16(d)));
            used = 2;
            break;
        case 4:
            if (!need(4)) return false;
            type = CellType::Integer;
            value = FieldValue::FromInt32(LoadI32(d));
            used = 4;
            break;
        case 16:
            if (!need(8)) return false;
            type = CellType::Real;
            value = FieldValue::FromDouble(LoadDouble(d));
            used = 8;
            break;
        case 17:
            if (!need(8)) return false;
            type = CellType::Currency;
            // Kept as raw ten-thousandths, so 0x3A98 (15000) means 1.50.
            value = FieldValue::FromMoney(static_cast<std::int64_t>(LoadU64(d)));
            used = 8;
            break;
        case 18:
            if (!need(8)) return false;
            type = CellType::Date;
            value = FieldValue::FromOleDate(LoadDouble(d));
            used = 8;
            break;
        case 19:
        case 20:
        case 21:
            type = CellType::Integer;
            // These codes carry no data, so used stays 0 and only the type byte is consumed.
            value = FieldValue::FromInt32(code == 19 ? 0 : code == 20 ? 1 : -1);
            break;
        case 32: {
            if (!need(4)) return false;
            const std::uint32_t len = LoadU32(d);
            // Written as available - 4 < len so that a length near 0xFFFFFFFF cannot wrap the sum.
            // need(4) has already ensured the subtraction does not underflow.
            if (available - 4 < len) return false;
            type = CellType::Text;
            value = FieldValue::FromBytes(std::string_view(reinterpret_cast<const char*>(d + 4), len));
            used = 4 + static_cast<std::size_t>(len);
            break;
        }
        case 33:
            type = CellType::Text;
            value = FieldValue::FromBytes("");
            break;
        case 34: {
            // The library's cell writer puts a one-byte length before the text; that form is read.
            if (!need(1)) return false;
            const std::uint8_t len = d[0];
            // len is at most 255 and is checked against the bytes after the length byte.
            if (available - 1 < len) return false;
            type = CellType::Text;
            value = FieldValue::FromBytes(std::string_view(reinterpret_cast<const char*>(d + 1), len));
            used = 1 + static_cast<std::size_t>(len);
            break;
        }
        case 253:
            type = CellType::Null;
            value = FieldValue::MakeNull();
            break;
        case 255:
            type = CellType::End;
            break;
        default:
            return false;
    }
    out.type = type;
    out.code = code;
    out.value = std::move(value);
    // Skips the type byte plus its data. For example, code 32 with length 3 moves 1 + 4 + 3 = 8
    // bytes.
    cursor = cursor.subspan(1 + used);
    return true;
}

std::string FormatCellValue(const CellValue& cell) {
    switch (cell.type) {
        case CellType::Integer:
            return std::to_string(cell.value.AsInt32());
        case CellType::Real:
            return base::FormatFixed6(cell.value.AsReal());
        case CellType::Currency: {
            // Whole part and hundredths of the amount; the sign goes in front so that -1.5 shows as
            // "-1.50" rather than "-1.-50".
            const std::int64_t v = cell.value.AsInt64();
            const bool negative = v < 0;
            // Negating in unsigned arithmetic gives the magnitude even for INT64_MIN, whose
            // positive value does not fit in int64.
            const std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
            char buf[48];
            // For -15000: m = 15000, 15000 / 10000 = 1 and 5000 / 100 = 50, giving "-1.50". For
            // -5000 the whole part is 0 and the sign still shows, "-0.50". Digits below hundredths
            // are dropped, so 1234.5678 shows as 1234.56.
            std::snprintf(buf, sizeof buf, "%s%llu.%2.2llu", negative ? "-" : "",
                          static_cast<unsigned long long>(m / 10000),
                          static_cast<unsigned long long>((m % 10000) / 100));
            return buf;
        }
        case CellType::Date: {
            base::CalendarRecord c;
            base::OleDateToCalendar(cell.value.AsReal(), c);
            // Only year, month and day are passed on, so any time of day in the value does not
            // appear.
            return platform::FormatUserShortDate(c.year, c.month, c.day);
        }
        case CellType::Text:
            return cell.value.Bytes();
        // Null, End and Error all land here and give "".
        default:
            return {};
    }
}

}  // namespace net
