/*
 * Checks ToLegacyCell against a table with one row per kind of field value. Each row compares the
 * number when a number is expected and the text otherwise. A last check shows that a 300-character
 * text is cut to kMaxLegacyText.
 */
#include "chips/legacy_value.h"

#include <gtest/gtest.h>

#include "base/calendar.h"

namespace chips {
namespace {

namespace tc = base::type_code;

TEST(ToLegacyCell, OnlyTheListedNumericTypesBecomeNumbers) {
    // Both calendar rows use this day and expect the same serial, 45411. The record is
    // value-initialised, so any field not set below is zero.
    base::CalendarRecord day{};
    day.year = 2024;
    day.month = 4;
    day.day = 29;
    // The what string labels failures. number is compared only for rows with isNumber true, and
    // text only for the others.
    struct Case {
        const char* what;
        base::FieldValue value;
        bool isNumber;
        double number;
        const char* text;
    } cases[] = {
        {"64-bit integer, type 1", base::FieldValue::FromInt64(26), true, 26, ""},
        {"32-bit integer, type 4", base::FieldValue::FromInt32(26), false, 0, "26"},
        {"32-bit negative", base::FieldValue::FromInt32(-7), false, 0, "-7"},
        {"64-bit integer of another type", base::FieldValue::FromInt64(5, 4), false, 0, "5"},
        {"floating value", base::FieldValue::FromDouble(55.845), true, 55.845, ""},
        {"money", base::FieldValue::FromMoney(12345678), true, 1234.5678, ""},
        {"date", base::FieldValue::FromCalendar(day, tc::kDate), true, 45411, ""},
        {"time stamp", base::FieldValue::FromCalendar(day, tc::kTimestamp), true, 45411, ""},
        {"text", base::FieldValue::FromBytes("Iron"), false, 0, "Iron"},
        {"number as text", base::FieldValue::FromBytes("42"), false, 0, "42"},
        {"empty", base::FieldValue(), false, 0, ""},
    };
    for (const Case& c : cases) {
        const LegacyCell cell = ToLegacyCell(c.value);
        EXPECT_EQ(cell.isNumber, c.isNumber) << c.what;
        // The unused field of a row is not compared, so number stays 0 and text empty where they
        // don't apply.
        if (c.isNumber) EXPECT_DOUBLE_EQ(cell.number, c.number) << c.what;
        else EXPECT_EQ(cell.text, c.text) << c.what;
    }
    // 300 characters exceed the 254 limit, so exactly kMaxLegacyText characters remain.
    EXPECT_EQ(ToLegacyCell(base::FieldValue::FromBytes(std::string(300, 'x'))).text.size(), kMaxLegacyText);
}

}  // namespace
}  // namespace chips
