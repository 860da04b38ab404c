/*
 * Checks the OLE and calendar converters against known dates, clamping, round trips and invalid
 * fields. It also checks ValueToCalendar and ValueToSerial for each kind of storage.
 */
#include "base/date_conversion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace base {
namespace {

// Leaves dayOfWeek and millisecond at 0; tests that care about the day of week set it themselves.
CalendarRecord Cal(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    CalendarRecord c;
    c.year = static_cast<std::uint16_t>(y);
    c.month = static_cast<std::uint16_t>(mo);
    c.day = static_cast<std::uint16_t>(d);
    c.hour = static_cast<std::uint16_t>(h);
    c.minute = static_cast<std::uint16_t>(mi);
    c.second = static_cast<std::uint16_t>(s);
    return c;
}

TEST(OleDateToCalendarTest, ConvertsDateTimeAndDayOfWeek) {
    const struct {
        double ole;
        int y, mo, d, h, mi, s, dow;
    } cases[] = {
        {1.5, 1899, 12, 31, 12, 0, 0, 1},        // a Sunday
        {2.25, 1900, 1, 1, 6, 0, 0, 2},
        {0.999995, 1899, 12, 31, 0, 0, 0, 1},    // the half-second rounding carries into the next day
        {0.0, 1899, 12, 30, 0, 0, 0, 7},
        {-1.25, 1899, 12, 29, 6, 0, 0, 6},       // before day 0 the fraction still counts from midnight
        {60.0, 1900, 2, 28, 0, 0, 0, 4},
        {61.0, 1900, 3, 1, 0, 0, 0, 5},
        {43360.0 + (10 * 3600 + 55 * 60 + 45) / 86400.0, 2018, 9, 17, 10, 55, 45, 2},
        {36585.0, 2000, 2, 29, 0, 0, 0, 3},
    };
    for (const auto& c : cases) {
        CalendarRecord r;
        // A non-zero millisecond checks that the conversion resets it to 0.
        r.millisecond = 77;
        ASSERT_TRUE(OleDateToCalendar(c.ole, r));
        // The whole record is compared, so the day of week and milliseconds are checked along with
        // the date and time.
        EXPECT_EQ(r, ([&] {
                      CalendarRecord e = Cal(c.y, c.mo, c.d, c.h, c.mi, c.s);
                      e.dayOfWeek = static_cast<std::uint16_t>(c.dow);
                      return e;
                  }()))
            << c.ole;
    }
}

// Values far outside years 1-9999 clamp to the end years, and NaN reads as 0.0, which is 30
// December 1899.
TEST(OleDateToCalendarTest, OutOfRangeAndNanAreClampedNotUndefined) {
    CalendarRecord r;
    EXPECT_TRUE(OleDateToCalendar(1e300, r));
    EXPECT_EQ(r.year, 9999);
    EXPECT_TRUE(OleDateToCalendar(-1e300, r));
    EXPECT_EQ(r.year, 1);
    EXPECT_TRUE(OleDateToCalendar(std::nan(""), r));
    EXPECT_EQ(r.year, 1899);
}

TEST(CalendarToOleDateTest, RoundTripsAndRejectsInvalidFields) {
    // The round trips cover negative dates, the 1900 boundary and a date near the end of year
    // 9999, each within one second.
    for (double ole : {-700.75, -1.25, 1.5, 61.0, 43360.45538194444, 2958465.5}) {
        CalendarRecord c;
        OleDateToCalendar(ole, c);
        double back = 0;
        ASSERT_TRUE(CalendarToOleDate(c, back));
        EXPECT_NEAR(back, ole, 1.0 / 86400) << ole;
    }
    // out starts at 1 so that the reset to 0 on failure is visible; 2018 is not a leap year.
    double out = 1;
    EXPECT_FALSE(CalendarToOleDate(Cal(2018, 2, 29), out));
    EXPECT_EQ(out, 0.0);
    EXPECT_FALSE(CalendarToOleDate(Cal(2018, 13, 1), out));
    EXPECT_FALSE(CalendarToOleDate(Cal(2018, 1, 1, 24), out));
    // Year 0 is outside 1-9999.
    EXPECT_FALSE(CalendarToOleDate(Cal(0, 1, 1), out));
}

TEST(ValueToCalendarTest, ConvertsByStorage) {
    FieldValue text = FieldValue::FromBytes("2018|3|5", type_code::kDate);
    ASSERT_TRUE(ValueToCalendar(text));
    EXPECT_EQ(text.storage(), Storage::Calendar);
    EXPECT_EQ(text.type(), type_code::kDate);
    EXPECT_EQ(text.Calendar(), Cal(2018, 3, 5));

    // FromBytes without a type code gives kText, which the conversion keeps.
    FieldValue full = FieldValue::FromBytes("2018|3|5|14|7|9");
    ASSERT_TRUE(ValueToCalendar(full));
    EXPECT_EQ(full.Calendar(), Cal(2018, 3, 5, 14, 7, 9));
    EXPECT_EQ(full.type(), type_code::kText);  // the type code is kept

    // A double is read as an OLE date, so 2.25 is 1 January 1900 06:00.
    FieldValue ole = FieldValue::FromOleDate(2.25);
    ASSERT_TRUE(ValueToCalendar(ole));
    EXPECT_EQ(ole.Calendar().hour, 6);

    FieldValue cal = FieldValue::FromCalendar(Cal(2001, 2, 3), type_code::kTimestamp);
    ASSERT_TRUE(ValueToCalendar(cal));
    EXPECT_EQ(cal.Calendar(), Cal(2001, 2, 3));
}

TEST(ValueToCalendarTest, FailuresLeaveTheValueUnchanged) {
    // Too few fields, empty text, 80 characters, non-numeric text, a plain integer and an empty
    // value must all fail.
    const FieldValue cases[] = {
        FieldValue::FromBytes("2018|3"),
        FieldValue::FromBytes(""),
        FieldValue::FromBytes(std::string(80, '1')),
        FieldValue::FromBytes("March 2018"),
        FieldValue::FromInt32(5),
        FieldValue(),
    };
    for (const FieldValue& c : cases) {
        FieldValue v = c;
        EXPECT_FALSE(ValueToCalendar(v)) << c.Bytes();
        // Storage and bytes are compared to show that a failure leaves the value as it was.
        EXPECT_EQ(v.storage(), c.storage());
        EXPECT_EQ(v.Bytes(), c.Bytes());
    }
}

TEST(ValueToSerialTest, DatesBecomeOleDatesAndNumbersStayNumbers) {
    EXPECT_DOUBLE_EQ(ValueToSerial(FieldValue::FromCalendar(Cal(1900, 3, 1))), 61.0);
    EXPECT_DOUBLE_EQ(ValueToSerial(FieldValue::FromCalendar(Cal(2018, 9, 17, 12, 0, 0))), 43360.5);
    std::tm tm{};
    tm.tm_year = 118;
    tm.tm_mon = 8;
    tm.tm_mday = 17;
    tm.tm_hour = 6;
    EXPECT_DOUBLE_EQ(ValueToSerial(FieldValue::FromBrokenDown(tm)), 43360.25);
    EXPECT_DOUBLE_EQ(ValueToSerial(FieldValue::FromOleDate(12.5)), 12.5);
    EXPECT_DOUBLE_EQ(ValueToSerial(FieldValue::FromInt32(7)), 7.0);
    // Money is stored in ten-thousandths, so 12345678 reads as 1234.5678.
    EXPECT_DOUBLE_EQ(ValueToSerial(FieldValue::FromMoney(12345678)), 1234.5678);
    EXPECT_DOUBLE_EQ(ValueToSerial(FieldValue::FromBytes("2.5")), 2.5);
    // 30 February is refused by CalendarToOleDate, so the serial is 0.
    EXPECT_DOUBLE_EQ(ValueToSerial(FieldValue::FromCalendar(Cal(2018, 2, 30))), 0.0);
    EXPECT_DOUBLE_EQ(ValueToSerial(FieldValue()), 0.0);
}

}  // namespace
}  // namespace base
