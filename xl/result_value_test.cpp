/*
 * Covers each branch of SetResultValue12 on a single pooled record: 32-bit and 64-bit integers, an
 * integer too wide for 32 bits, a real and a byte text. Money is checked on a second record and
 * comes out in its text form. Each record is given back to the pools, so the test leaves nothing
 * allocated.
 */
#include "xl/result_value.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "xl/excel_text.h"
#include "xl/value_pool.h"
#include "xl/value_pool.h"

namespace xl {
namespace {

TEST(SetResultValue12, IntegersRealsAndTextForms) {
    // The same record is overwritten by each case; only the last, a text, owns a buffer.
    PooledResult r;
    SetResultValue12(r.get(), base::FieldValue::FromInt32(-7));
    EXPECT_EQ(r->xltype, xl::xltypeInt);
    EXPECT_EQ(r->val.w, -7);

    SetResultValue12(r.get(), base::FieldValue::FromInt64(123456));
    EXPECT_EQ(r->xltype, xl::xltypeInt);
    EXPECT_EQ(r->val.w, 123456);

    // Wider than an integer result: kept as a number rather than cut to 32 bits.
    SetResultValue12(r.get(), base::FieldValue::FromInt64(INT64_C(5000000000)));
    EXPECT_EQ(r->xltype, xl::xltypeNum);
    EXPECT_EQ(r->val.num, 5000000000.0);

    SetResultValue12(r.get(), base::FieldValue::FromDouble(2.25));
    EXPECT_EQ(r->xltype, xl::xltypeNum);
    EXPECT_EQ(r->val.num, 2.25);

    SetResultValue12(r.get(), base::FieldValue::FromBytes("North"));
    EXPECT_EQ(r->xltype, xl::xltypeStr | xl::xlbitDLLFree);
    EXPECT_EQ(TextFromValue12(r.get()), "North");
    // Release first, so that the destructor does not free the record a second time.
    GlobalValuePools().Free12(r.release());

    PooledResult money;
    const base::FieldValue amount = base::FieldValue::FromMoney(12345678);
    SetResultValue12(money.get(), amount);
    EXPECT_EQ(xl::BaseType(money->xltype), xl::xltypeStr);  // money is not an integer: its text form
    EXPECT_EQ(TextFromValue12(money.get()), amount.Text());
}

}  // namespace
}  // namespace xl
