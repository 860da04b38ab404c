#include "xl/async_return.h"

#include <gtest/gtest.h>

#include <vector>

#include "xl/boundary.h"
#include "xl/excel_text.h"
#include "xl/fake_excel_test_util.h"
#include "xl/value_pool.h"

namespace xl {
namespace {

using testing::FakeExcel;

// Every pool slot holds a record, so a record that is not given back shows as one missing.
std::size_t FillResultPool() {
    { std::vector<PooledResult> fill(ValuePools::kSlots); }
    return GlobalValuePools().PooledResults();
}

TEST(AsyncReturn, TheAddinKeepsEveryValueItHandsOver) {
    FakeExcel excel;
    const std::size_t pooled = FillResultPool();
    XLOPER12 handle{};
    {
        PooledResult text;
        SetResultText12(text.get(), "done", 4);  // a pooled text buffer, marked for xlAutoFree12 as results are
        EXPECT_EQ(CompleteAsync12(&handle, text.get()), xlretSuccess);
    }
    EXPECT_EQ(CompleteAsyncWithError12(&handle, xlerrNA), xlretSuccess);
    ASSERT_EQ(excel.completions.size(), 2u);
    EXPECT_EQ(excel.completions[0].type, xltypeStr);  // Excel never frees an asynchronous result
    EXPECT_EQ(excel.completions[0].text, "done");
    EXPECT_EQ(excel.completions[1].type, xltypeErr);
    EXPECT_EQ(excel.completions[1].err, xlerrNA);
    EXPECT_EQ(GlobalValuePools().PooledResults(), pooled);  // both records back in the pool
}

TEST(AsyncReturn, AGuardedCallThatThrowsCompletesOnceWithValue) {
    FakeExcel excel;
    XLOPER12 handle{};
    GuardedAsync("Test", &handle, [](AsyncCall&) { throw 1; });
    ASSERT_EQ(excel.completions.size(), 1u);
    EXPECT_EQ(excel.completions[0].type, xltypeErr);
    EXPECT_EQ(excel.completions[0].err, xlerrValue);
}

TEST(FakeExcelAnswers, CoercionsCarryNoOwnershipBit) {
    FakeExcel excel;
    testing::Text12 source(u"abc");
    XLOPER12 answer{};
    ASSERT_EQ(XlCall12(xlCoerce, &answer, {source.get()}), xlretSuccess);
    EXPECT_EQ(answer.xltype, xltypeStr);  // Excel sets neither xlbitXLFree nor xlbitDLLFree on what it answers
    XlCall12(xlFree, nullptr, {&answer});
    EXPECT_EQ(excel.outstanding12, 0);
}

}  // namespace
}  // namespace xl
