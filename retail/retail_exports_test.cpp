/*
 * Calls the booking capacity export with null, numeric and missing arguments and checks each
 * answer is the number zero.
 */
#include <gtest/gtest.h>

#include "retail/retail_exports.h"

namespace {

TEST(RetailExports, BookingCapacityIsZeroWhateverItsArguments) {
    xl::XLOPER number{};
    number.xltype = xl::xltypeNum;
    number.val.num = 12;
    xl::XLOPER missing{};
    missing.xltype = xl::xltypeMissing;
    for (xl::XLOPER* a : {static_cast<xl::XLOPER*>(nullptr), &number, &missing}) {
        xl::XLOPER* r = FuncBookingCapacity(a, a, a, a, a, a);
        ASSERT_EQ(r->xltype, xl::xltypeNum);
        EXPECT_EQ(r->val.num, 0);
    }
}

}  // namespace
