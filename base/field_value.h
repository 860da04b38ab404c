// base::FieldValue: one decoded value of a record field. It holds a storage kind (how the value is
// kept: 32/64-bit integer, double, broken-down time, calendar record, bytes) and a type code (what the
// value means: money, a date, text ...). The two are independent: a date may be kept as a double (an
// OLE date), as a broken-down time or as a calendar record, and ValueToCalendar changes the storage
// while keeping the type code.
//
// Stable interface used by the Excel value marshalling:
//   IsInt32() / IsInt64()  -> AsInt32() / AsInt64()   an integer value (money is not: see IsMoney)
//   IsReal()               -> AsReal()                a plain double (an OLE date is not: see IsDate)
//   Text()                                            the value's text form (ValueToText)
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <variant>

#include "base/calendar.h"

namespace base {

// Type codes. 256 and 512 are flag bits over a base code: 260 is the integer code with the money
// flag (a count of ten-thousandths), 261 the date code with the clock flag (a time stamp), 263 and
// 519 flagged forms of text.
namespace type_code {
inline constexpr std::uint32_t kNone = 0;
inline constexpr std::uint32_t kInt64 = 1;
inline constexpr std::uint32_t kReal = 3;
inline constexpr std::uint32_t kInt32 = 4;
inline constexpr std::uint32_t kDate = 5;
inline constexpr std::uint32_t kText = 7;
inline constexpr std::uint32_t kBytes = 9;
inline constexpr std::uint32_t kMoney = 260;
inline constexpr std::uint32_t kTimestamp = 261;
inline constexpr std::uint32_t kText263 = 263;
inline constexpr std::uint32_t kText519 = 519;

constexpr bool IsText(std::uint32_t code) { return code == kText || code == kText263 || code == kText519; }
}  // namespace type_code

// How the value is kept. The order matches the alternatives of FieldValue's storage.
enum class Storage : std::uint8_t {
    Empty,       // no value at all
    Null,        // an explicit null ("A" field)
    Int32,
    Int64,
    Double,
    BrokenDown,  // the C library's struct tm
    Calendar,    // CalendarRecord
    Bytes,       // text or any byte string
};

class FieldValue {
public:
    FieldValue() = default;

    static FieldValue MakeNull();
    static FieldValue FromInt32(std::int32_t v, std::uint32_t type = type_code::kInt32);
    static FieldValue FromInt64(std::int64_t v, std::uint32_t type = type_code::kInt64);
    // A money amount as a count of ten-thousandths (12345678 is 1234.5678).
    static FieldValue FromMoney(std::int64_t tenThousandths);
    static FieldValue FromDouble(double v, std::uint32_t type = type_code::kReal);
    // An OLE Automation date: days since 30 December 1899, fraction = time of day.
    static FieldValue FromOleDate(double d);
    static FieldValue FromBrokenDown(const std::tm& tm, std::uint32_t type = type_code::kDate);
    static FieldValue FromCalendar(const CalendarRecord& c, std::uint32_t type = type_code::kDate);
    static FieldValue FromBytes(std::string_view bytes, std::uint32_t type = type_code::kText);

    Storage storage() const { return static_cast<Storage>(v_.index()); }
    std::uint32_t type() const { return type_; }
    void set_type(std::uint32_t type) { type_ = type; }

    // The parameter that travels with a typed ("j") field; 0 otherwise.
    std::uint32_t param() const { return param_; }
    void set_param(std::uint32_t p) { param_ = p; }

    void Clear() { *this = FieldValue(); }

    bool IsEmpty() const { return storage() == Storage::Empty; }
    bool IsNull() const { return storage() == Storage::Null; }
    bool IsEmptyOrNull() const { return IsEmpty() || IsNull(); }

    // Integer values, money excluded (money is a 64-bit count of ten-thousandths; see IsMoney).
    bool IsInt32() const { return storage() == Storage::Int32; }
    bool IsInt64() const { return storage() == Storage::Int64 && type_ != type_code::kMoney; }
    bool IsMoney() const { return type_ == type_code::kMoney && storage() == Storage::Int64; }
    // A plain double. A date kept as an OLE date double is not a real: see IsDate.
    bool IsReal() const { return storage() == Storage::Double && type_ != type_code::kDate && type_ != type_code::kTimestamp; }
    // A date/time of any storage (type 5 or 261, or calendar / broken-down storage).
    bool IsDate() const;
    bool IsBytes() const { return storage() == Storage::Bytes; }

    // Raw accessors: the stored number converted to the asked width (0 when the storage is not
    // numeric). AsReal on money gives the amount (divided by 10000).
    std::int32_t AsInt32() const;
    std::int64_t AsInt64() const;
    double AsReal() const;

    // Storage accessors; a default-constructed object when the storage differs.
    const std::string& Bytes() const;
    CalendarRecord Calendar() const;
    std::tm BrokenDown() const;

    // Storage setters that keep the type code (used by the in-place conversions).
    void SetCalendar(const CalendarRecord& c) { v_ = c; }

    // The text form (ValueToText) without a length limit; the value itself is not changed.
    std::string Text() const;

private:
    struct NullTag {};
    std::variant<std::monostate, NullTag, std::int32_t, std::int64_t, double, std::tm, CalendarRecord, std::string> v_;
    std::uint32_t type_ = type_code::kNone;
    std::uint32_t param_ = 0;
};

}  // namespace base
