/*
 * Checks the text forms that ValueToText and FieldValue::Text give for each storage kind and type
 * code, how the buffer form cuts and terminates its output, and the in-place conversion of an OLE
 * date to a calendar record. It also checks the numeric questions and conversions the Excel
 * marshalling relies on, and the period-separated text of RDateTime. Each test builds values
 * through the FieldValue factories and compares whole strings.
 */
#include "base/field_text.h"

#include <gtest/gtest.h>

#include "base/rdatetime.h"

namespace base {
namespace {

// Builds a calendar record from plain numbers. Month and year are kept as written, so Cal(2018, 3,
// 5, ...) is 5 March 2018.
CalendarRecord Cal(int y, int mo, int d, int h, int mi, int s) {
    CalendarRecord c;
    c.year = static_cast<std::uint16_t>(y);
    c.month = static_cast<std::uint16_t>(mo);
    c.day = static_cast<std::uint16_t>(d);
    c.hour = static_cast<std::uint16_t>(h);
    c.minute = static_cast<std::uint16_t>(mi);
    c.second = static_cast<std::uint16_t>(s);
    return c;
}

// std::tm counts years from 1900 and months from 0, so Tm(2018, 3, 5, ...) stores tm_year 118 and
// tm_mon 2. The zero-initialisation leaves the other fields 0.
std::tm Tm(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return tm;
}

// Money is a count of ten-thousandths, so 500 is 0.0500, and INT64_MIN shows its full magnitude,
// -922337203685477.5808. A double gives six decimals. A broken-down time gives the day-month-name
// form. A calendar record gives the user form only with the date or time-stamp codes, and
// "d-m-yyyy" otherwise. OLE date 1.5 is a day and a half after 30 December 1899, which is 31
// December at noon.
TEST(ValueToTextTest, TextFormByStorageAndType) {
    // The Linux workbench's user date form is day/month/year with a 24-hour clock.
    const struct {
        FieldValue value;
        const char* text;
    } cases[] = {
        {FieldValue(), ""},
        {FieldValue::MakeNull(), ""},
        {FieldValue::FromInt32(-42), "-42"},
        {FieldValue::FromInt64(-9000000000LL), "-9000000000"},
        {FieldValue::FromInt64(9000000000LL, 8), "9000000000"},
        {FieldValue::FromMoney(500), "0.0500"},
        {FieldValue::FromMoney(-500), "-0.0500"},
        {FieldValue::FromMoney(3000000000LL), "300000.0000"},
        {FieldValue::FromMoney(INT64_MIN), "-922337203685477.5808"},
        {FieldValue::FromDouble(1.5), "1.500000"},
        {FieldValue::FromBytes("abc"), "abc"},
        {FieldValue::FromBytes("xyz", type_code::kText263), "xyz"},
        {FieldValue::FromBytes("raw", 77), "raw"},
        {FieldValue::FromBrokenDown(Tm(2018, 3, 5, 14, 7, 9)), "05-Mar-2018 14:07:09"},
        {FieldValue::FromBrokenDown(Tm(2018, 3, 5, 14, 7, 9), 0), "05-Mar-2018 14:07:09"},
        {FieldValue::FromCalendar(Cal(2018, 3, 5, 9, 7, 0), type_code::kTimestamp), "05/03/2018 09:07:00"},
        {FieldValue::FromCalendar(Cal(2018, 3, 5, 9, 7, 0), type_code::kDate), "05/03/2018 09:07:00"},
        {FieldValue::FromCalendar(Cal(2018, 3, 5, 9, 7, 0), 0), "5-3-2018 09:07:00"},
        {FieldValue::FromCalendar(Cal(2018, 3, 5, 9, 7, 0), type_code::kText), "5-3-2018 09:07:00"},
        {FieldValue::FromOleDate(1.5), "31/12/1899 12:00:00"},
    };
    for (const auto& c : cases) {
        // ValueToText takes a non-const reference and may change the value's storage, so each case
        // works on a copy.
        FieldValue v = c.value;
        EXPECT_EQ(ValueToText(v), c.text);
    }
}

TEST(ValueToTextTest, OleDateBecomesCalendarInPlace) {
    FieldValue v = FieldValue::FromOleDate(2.25);
    char buf[64];
    // 2.25 days after 30 December 1899 is 1 January 1900 at 06:00, and "01/01/1900 06:00:00" is 19
    // characters. The value then keeps a calendar record but still carries the date type code.
    EXPECT_EQ(ValueToText(v, buf, sizeof buf), 19u);
    EXPECT_STREQ(buf, "01/01/1900 06:00:00");
    EXPECT_EQ(v.storage(), Storage::Calendar);
    EXPECT_EQ(v.type(), type_code::kDate);
}

TEST(ValueToTextTest, CutsToBufferAndAlwaysTerminates) {
    FieldValue v = FieldValue::FromInt32(12345);
    char buf[8] = "zzzzzzz";
    // Length 4 leaves room for "123" plus the terminator. Length 1 holds only the terminator. A
    // null buffer with length 0 gets nothing written and returns 0.
    EXPECT_EQ(ValueToText(v, buf, 4), 3u);
    EXPECT_STREQ(buf, "123");
    EXPECT_EQ(ValueToText(v, buf, 1), 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(ValueToText(v, nullptr, 0), 0u);
}

TEST(ValueToTextTest, FieldValueTextLeavesTheValueAlone) {
    // Text converts a copy, so even a const value keeps its double storage after giving the same
    // date text.
    const FieldValue v = FieldValue::FromOleDate(1.5);
    EXPECT_EQ(v.Text(), "31/12/1899 12:00:00");
    EXPECT_EQ(v.storage(), Storage::Double);
}

// Money answers IsMoney but not IsInt64, and an OLE date answers IsDate but not IsReal. AsReal
// divides money by 10000, so 12345678 gives 1234.5678. A double truncates toward zero (-2.9 gives
// -2) and saturates (1e300 gives INT64_MAX). Bytes count as non-numeric even when they read "7",
// so they give 0.
TEST(FieldValueTest, NumericQuestionsForExcelValues) {
    EXPECT_TRUE(FieldValue::FromInt32(1).IsInt32());
    EXPECT_TRUE(FieldValue::FromInt64(1).IsInt64());
    EXPECT_FALSE(FieldValue::FromMoney(1).IsInt64());
    EXPECT_TRUE(FieldValue::FromMoney(1).IsMoney());
    EXPECT_TRUE(FieldValue::FromDouble(1.5).IsReal());
    EXPECT_FALSE(FieldValue::FromOleDate(1.5).IsReal());
    EXPECT_TRUE(FieldValue::FromOleDate(1.5).IsDate());
    EXPECT_DOUBLE_EQ(FieldValue::FromMoney(12345678).AsReal(), 1234.5678);
    EXPECT_EQ(FieldValue::FromDouble(-2.9).AsInt32(), -2);
    EXPECT_EQ(FieldValue::FromDouble(1e300).AsInt64(), INT64_MAX);
    EXPECT_EQ(FieldValue::FromBytes("7").AsInt32(), 0);
}

// Unlike the broken-down text form, a period comes before the seconds. A month of 13 falls outside
// 1-12 and shows as "?".
TEST(RDateTimeTest, TextUsesAPeriodBeforeTheSeconds) {
    EXPECT_EQ(RDateTime(Cal(2018, 3, 5, 14, 7, 9)).ToText(), "05-Mar-2018 14:07.09");
    EXPECT_EQ(RDateTime(Cal(2018, 13, 5, 14, 7, 9)).ToText(), "05-?-2018 14:07.09");
}

}  // namespace
}  // namespace base
