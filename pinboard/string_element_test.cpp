/*
 * Tests list-element picking at two levels. First it tests PickListElement on plain text, where
 * positions count from 1 at the start or from -1 at the end, and a nonempty delimiter adds its
 * first character as a separator beside the comma. Then it tests the Excel-facing
 * BWL_StringElement. Each of its results is a pool record flagged for the add-in to free, and a
 * position with no element gives the fourth argument's text. A list that is not text, or text
 * whose coercion fails, gives an error. The fixture's FakeExcel counts coerced values outstanding
 * and frees, so the tests can check that nothing is kept.
 */
#include "pinboard/string_element.h"

#include <gtest/gtest.h>

#include <climits>

#include "pinboard/pinboard_exports.h"
#include "xl/excel_text.h"
#include "xl/fake_excel_test_util.h"
#include "xl/value_pool.h"

namespace pinboard {
namespace {

// One table row: an expected value of nullopt means the list has no element at that position.
struct ElementCase {
    const char* list;
    std::int64_t index;
    const char* delimiter;
    std::optional<const char*> expected;
};

// Worked case: in "ab,cd,ef", -1 is "ef" and -2 is "cd"; index 0 and positions past the end give
// no element.
TEST(PickListElement, PicksByPositionFromEitherEnd) {
    const ElementCase cases[] = {
        {"a,b,c", 2, "", "b"},
        {"a,b,c", -1, "", "c"},
        {"ab,cd,ef", -2, "", "cd"},  // reversed back after picking
        {"a,b,c", 4, "", std::nullopt},
        {"a,b,c", 0, "", std::nullopt},
        {"a;b,c", 1, ";", "a"},
        {"a;b,c", 2, ";", "b"},
        {"a;b,c", 3, ";", "c"},
        {"a;b,c", 2, ";x", "b"},  // only the delimiter's first character counts
        {"a;b,c", 2, "", "c"},    // without the extra delimiter ";" separates nothing
        {"a,,c", 2, "", ""},
        {",a", 1, "", ""},
        {"a,b,", 3, "", std::nullopt},  // a trailing delimiter starts no element
        {"", 1, "", std::nullopt},
        {"12,34", 2, "", "34"},
        {"a,b", INT_MIN, "", std::nullopt},
    };
    for (const ElementCase& c : cases) {
        // All cases share one loop, so each failure is labelled with its list and index.
        SCOPED_TRACE(std::string(c.list) + " @ " + std::to_string(c.index));
        const std::optional<std::string> got = PickListElement(c.list, c.index, c.delimiter);
        // Checked with ASSERT so that a missing value is never dereferenced below.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(*got, *c.expected);
        }
    }
}

class ElementFunction : public ::testing::Test {
protected:
    // Built fresh for each test; its counters are read at the end of a test.
    xl::testing::FakeExcel excel;
};

TEST_F(ElementFunction, ReturnsTextResultsThatComeBackToThePool) {
    xl::testing::Text12 list(u"a,b,c");
    xl::XLOPER12* r = BWL_StringElement(list.get(), 2, "", "blank", "");
    EXPECT_EQ(r->xltype, xl::xltypeStr | xl::xlbitDLLFree);
    EXPECT_EQ(TextFromValue12(r), "b");
    // Each result record goes back to the global pool before the next call.
    xl::GlobalValuePools().Free12(r);

    // A null delimiter behaves like "": position 4 of three elements gives the fallback text
    // "blank".
    r = BWL_StringElement(list.get(), 4, nullptr, "blank", nullptr);
    EXPECT_EQ(TextFromValue12(r), "blank");
    xl::GlobalValuePools().Free12(r);

    // Index 0 with a null fallback still gives text (empty), not an error.
    r = BWL_StringElement(list.get(), 0, "", nullptr, "");
    EXPECT_EQ(xl::BaseType(r->xltype), xl::xltypeStr);
    EXPECT_EQ(TextFromValue12(r), "");
    EXPECT_TRUE(r->xltype & xl::xlbitDLLFree);  // the record still goes back to the pool
    xl::GlobalValuePools().Free12(r);

    EXPECT_EQ(excel.outstanding12, 0);  // every coerced text was given back to Excel
}

TEST_F(ElementFunction, ListThatIsNotTextGivesValueError) {
    xl::XLOPER12 number{};
    number.val.num = 12;
    number.xltype = xl::xltypeNum;
    xl::XLOPER12 empty{};
    empty.xltype = xl::xltypeNil;
    for (xl::XLOPER12* list : {&number, &empty}) {
        xl::XLOPER12* r = BWL_StringElement(list, 1, "", "blank", "");
        EXPECT_EQ(r->xltype, xl::xltypeErr | xl::xlbitDLLFree);
        EXPECT_EQ(r->val.err, xl::xlerrValue);
        xl::GlobalValuePools().Free12(r);
    }
    // Over the two error calls the fake saw two frees.
    EXPECT_EQ(excel.frees12, 2);
}

TEST(ElementFunctionWithoutExcel, CoercionFailureGivesValueError) {
    xl::testing::FakeExcel excel(false);  // no version-12 callback: the coercion answers "failed"
    xl::testing::Text12 list(u"a,b");
    xl::XLOPER12* r = BWL_StringElement(list.get(), 1, "", "", "");
    // Only the base type is checked; BaseType ignores the DLL-free bit.
    EXPECT_EQ(xl::BaseType(r->xltype), xl::xltypeErr);
    xl::GlobalValuePools().Free12(r);
}

}  // namespace
}  // namespace pinboard
