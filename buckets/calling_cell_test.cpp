#include "buckets/calling_cell.h"

#include <gtest/gtest.h>

#include "xl/excel_call.h"

namespace buckets {
namespace {

// A stand-in for Excel's old-style entry: the sheet lookup and the caller answer as the test sets them.
struct Answers {
    bool sheetFails = false;
    xl::XLOPER caller{};
    int frees = 0;
};
Answers* g_answers = nullptr;

int XLL_CALL Excel4v(int xlfn, xl::XLOPER* result, int, xl::XLOPER**) {
    switch (xlfn) {
        case xl::xlSheetId:
            if (g_answers->sheetFails) return xl::xlretFailed;
            result->xltype = xl::xltypeRef;
            result->val.mref.lpmref = nullptr;
            result->val.mref.idSheet = 77;
            return xl::xlretSuccess;
        case xl::xlfCaller: *result = g_answers->caller; return xl::xlretSuccess;
        case xl::xlFree: ++g_answers->frees; return xl::xlretSuccess;
        default: return xl::xlretInvXlfn;
    }
}

class CallingCellTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_answers = &answers;
        xl::SetExcelBindingForTesting(&Excel4v, [] { return xl::MdCallBack12Proc(nullptr); });
    }
    void TearDown() override {
        xl::ResetExcelBindingForTesting();
        g_answers = nullptr;
    }
    Answers answers;
};

TEST_F(CallingCellTest, SheetIdAndTheCallersFirstCell) {
    answers.caller.xltype = xl::xltypeSRef;
    answers.caller.val.sref.count = 1;
    answers.caller.val.sref.ref = xl::XLREF{4, 9, 2, 5};  // rows 5 to 10, columns C to F
    EXPECT_EQ(LookUpCallingCell(), (CellKey{77, 4, 2}));

    xl::XLMREF areas{1, {xl::XLREF{7, 7, 1, 1}}};
    answers.caller.xltype = xl::xltypeRef;
    answers.caller.val.mref.lpmref = &areas;
    answers.caller.val.mref.idSheet = 77;
    EXPECT_EQ(LookUpCallingCell(), (CellKey{77, 7, 1}));
}

TEST_F(CallingCellTest, TheCallersOwnSheetNotTheActiveOne) {
    // While Excel recalculates another sheet, xlSheetId answers the active sheet (77), the caller its own.
    xl::XLMREF areas{1, {xl::XLREF{1, 1, 1, 1}}};
    answers.caller.xltype = xl::xltypeRef;
    answers.caller.val.mref.lpmref = &areas;
    answers.caller.val.mref.idSheet = 91;
    answers.sheetFails = true;  // and it is not asked at all
    EXPECT_EQ(LookUpCallingCell(), (CellKey{91, 1, 1}));
}

TEST_F(CallingCellTest, FailedSheetLookupShowsTheMessageAndGoesOn) {
    answers.sheetFails = true;
    answers.caller.xltype = xl::xltypeErr;  // not called from a cell
    answers.caller.val.err = xl::xlerrRef;
    ::testing::internal::CaptureStderr();
    const CellKey cell = LookUpCallingCell();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[RIR] Active Sheet lookup failed\n");
    EXPECT_EQ(cell, (CellKey{0, -1, -1}));
}

}  // namespace
}  // namespace buckets
