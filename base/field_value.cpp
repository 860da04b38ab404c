/*
 * Builds FieldValues and answers questions about them. Each factory sets one variant alternative
 * and a type code. The Is* questions look at both storage and type code, so a money count or an
 * OLE date double is not taken for a plain integer or real. The accessors return a zero or default
 * object when the storage does not match. Text converts a copy so the caller's value is unchanged.
 */
#include "base/field_value.h"

#include "base/field_text.h"

namespace base {

// NullTag makes the storage Null, which differs from the Empty storage of a default value. The
// type code stays kNone.
FieldValue FieldValue::MakeNull() {
    FieldValue v;
    v.v_ = NullTag{};
    return v;
}

FieldValue FieldValue::FromInt32(std::int32_t n, std::uint32_t type) {
    FieldValue v;
    v.v_ = n;
    v.type_ = type;
    return v;
}

FieldValue FieldValue::FromInt64(std::int64_t n, std::uint32_t type) {
    FieldValue v;
    v.v_ = n;
    v.type_ = type;
    return v;
}

// Kept as Int64 storage under kMoney, which is what makes IsInt64 false and IsMoney true for it.
FieldValue FieldValue::FromMoney(std::int64_t tenThousandths) { return FromInt64(tenThousandths, type_code::kMoney); }

FieldValue FieldValue::FromDouble(double d, std::uint32_t type) {
    FieldValue v;
    v.v_ = d;
    v.type_ = type;
    return v;
}

// Double storage under kDate; IsReal excludes it and IsDate accepts it.
FieldValue FieldValue::FromOleDate(double d) { return FromDouble(d, type_code::kDate); }

FieldValue FieldValue::FromBrokenDown(const std::tm& tm, std::uint32_t type) {
    FieldValue v;
    v.v_ = tm;
    v.type_ = type;
    return v;
}

FieldValue FieldValue::FromCalendar(const CalendarRecord& c, std::uint32_t type) {
    FieldValue v;
    v.v_ = c;
    v.type_ = type;
    return v;
}

FieldValue FieldValue::FromBytes(std::string_view bytes, std::uint32_t type) {
    FieldValue v;
    v.v_ = std::string(bytes);
    v.type_ = type;
    return v;
}

// Calendar and broken-down storage count as dates whatever their type code. A double counts only
// under the date or time-stamp code.
bool FieldValue::IsDate() const {
    switch (storage()) {
        case Storage::Calendar:
        case Storage::BrokenDown:
            return true;
        case Storage::Double:
            return type_ == type_code::kDate || type_ == type_code::kTimestamp;
        default:
            return false;
    }
}

// Goes through AsInt64, so doubles are truncated and saturated there first.
std::int32_t FieldValue::AsInt32() const { return static_cast<std::int32_t>(AsInt64()); }

std::int64_t FieldValue::AsInt64() const {
    switch (storage()) {
        case Storage::Int32:
            return std::get<std::int32_t>(v_);
        case Storage::Int64:
            return std::get<std::int64_t>(v_);
        case Storage::Double: {
            double d = std::get<double>(v_);
            // Truncate toward zero; out-of-range doubles saturate instead of invoking undefined behaviour.
            if (!(d == d)) return 0;
            // 9.2233720368547758e18 is 2^63 as a double. The cast on the last line is defined only
            // for values strictly inside ±2^63, so anything at or past either bound is answered by
            // the limit instead.
            if (d >= 9.2233720368547758e18) return INT64_MAX;
            if (d <= -9.2233720368547758e18) return INT64_MIN;
            return static_cast<std::int64_t>(d);
        }
        default:
            return 0;
    }
}

double FieldValue::AsReal() const {
    switch (storage()) {
        case Storage::Int32:
            return std::get<std::int32_t>(v_);
        case Storage::Int64:
            // Under kMoney the stored count is ten-thousandths, so 12345678 gives 1234.5678. Any
            // other Int64 is converted unchanged.
            return type_ == type_code::kMoney ? static_cast<double>(std::get<std::int64_t>(v_)) / 10000.0
                                              : static_cast<double>(std::get<std::int64_t>(v_));
        case Storage::Double:
            return std::get<double>(v_);
        default:
            return 0.0;
    }
}

const std::string& FieldValue::Bytes() const {
    // A static empty string lets the function return a reference that stays valid when the storage
    // is not Bytes.
    static const std::string kEmpty;
    const auto* s = std::get_if<std::string>(&v_);
    return s ? *s : kEmpty;
}

CalendarRecord FieldValue::Calendar() const {
    const auto* c = std::get_if<CalendarRecord>(&v_);
    return c ? *c : CalendarRecord{};
}

std::tm FieldValue::BrokenDown() const {
    const auto* t = std::get_if<std::tm>(&v_);
    return t ? *t : std::tm{};
}

// ValueToText may turn an OLE date into a calendar record in place; converting a copy keeps this
// const value as it was.
std::string FieldValue::Text() const {
    FieldValue copy = *this;
    return ValueToText(copy);
}

}  // namespace base
