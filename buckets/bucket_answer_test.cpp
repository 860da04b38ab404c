#include "buckets/bucket_answer.h"

#include <gtest/gtest.h>

#include "net/kexo_client.h"
#include "xl/excel_text.h"

namespace buckets {
namespace {

std::vector<std::uint8_t> Record(void (*build)(net::KexoLibClient&)) {
    net::KexoLibClient c;
    c.BeginRecord("ARAY");
    build(c);
    auto b = c.TxBuffer();
    return {b.begin(), b.end()};
}

std::string Describe(const xl::XLOPER* v) {
    switch (xl::BaseType(v->xltype)) {
        case xl::xltypeNum: return "num:" + std::to_string(v->val.num);
        case xl::xltypeStr: return "str:" + xl::TextFromValue(v);
        default: return "type:" + std::to_string(v->xltype);
    }
}

TEST(FindAnswerFieldTest, TopLevelFieldsAndOneLevelOfNestedRecordsInOrder) {
    const auto record = Record([](net::KexoLibClient& c) {
        c.AddInt(5, 1);
        c.OpenNested("DATS");
        c.AddInt(100, 7);
        c.AddString(101, "first row");
        c.OpenNested("DATS");
        c.AddString(101, "second row");
        c.AddInt(102, 9);
        c.CloseNested();
        c.AddInt(102, 10);  // after the rows
    });
    struct Case {
        std::int32_t id;
        const char* text;  // null: not found
    } cases[] = {
        {5, "1"}, {100, "7"}, {101, "first row"}, {102, "9"}, {103, nullptr}, {0, nullptr}, {-1, nullptr},
    };
    for (const auto& c : cases) {
        const auto value = FindAnswerField(record, c.id);
        ASSERT_EQ(value.has_value(), c.text != nullptr) << c.id;
        if (c.text) {
            EXPECT_EQ(value->Text(), c.text) << c.id;
        }
    }
}

TEST(SetLegacyFieldValueTest, NumbersMoneyAndTextForms) {
    struct Case {
        base::FieldValue value;
        std::string expected;
    } cases[] = {
        {base::FieldValue::FromDouble(2.5), "num:2.500000"},
        {base::FieldValue::FromMoney(123456), "num:12.345600"},
        {base::FieldValue::FromInt64(5000000000LL), "num:5000000000.000000"},
        {base::FieldValue::FromInt32(42), "str:42"},  // 32-bit integers show as text
        {base::FieldValue::FromBytes("Kiosk"), "str:Kiosk"},
        {base::FieldValue::FromBytes(std::string(400, 'x')), "str:" + std::string(254, 'x')},
    };
    for (const auto& c : cases) {
        LegacyResult result;
        EXPECT_EQ(Describe(SetLegacyFieldValue(result, c.value)), c.expected);
    }
}

}  // namespace
}  // namespace buckets
