/*
 * Tests for the call wrappers into Excel, run against counting callbacks that
 * SetExcelBindingForTesting installs in place of Excel's entry points. The fixture zeroes every
 * counter before each test and restores the default binding afterwards, so no binding carries over
 * into the next test. The counters show whether a call reached a callback at all. That is how the
 * tests tell refused argument forms from passed ones, and the host's exported callback from a
 * handed-over pointer.
 */
#include "xl/excel_call.h"

#include <gtest/gtest.h>

#include <vector>

#include "xl/temp_values.h"
#include "xl/value_pool.h"

namespace xl {
namespace {

// Counts the old-style calls that got through to the binding.
int g_calls4 = 0;
int XLL_CALL CountingExcel4v(int, xl::XLOPER*, int, xl::XLOPER**) {
    ++g_calls4;
    return xl::xlretSuccess;
}

// Count which of the two version-12 callbacks answered a call.
int g_hostCalls = 0;
int g_handedCalls = 0;
int XLL_CALL HostCallback(int, int, xl::XLOPER12**, xl::XLOPER12*) {
    ++g_hostCalls;
    return xl::xlretSuccess;
}
int XLL_CALL HandedOverCallback(int, int, xl::XLOPER12**, xl::XLOPER12*) {
    ++g_handedCalls;
    return xl::xlretSuccess;
}
// Host lookups for the binding: the first yields HostCallback, the second reports that the host
// exports no callback.
xl::MdCallBack12Proc HostExports() { return &HostCallback; }
xl::MdCallBack12Proc HostExportsNothing() { return nullptr; }

class ExcelCall : public ::testing::Test {
protected:
    void SetUp() override { g_calls4 = g_hostCalls = g_handedCalls = 0; }
    void TearDown() override { ResetExcelBindingForTesting(); }
};

TEST_F(ExcelCall, CoerceIsPassedOnOnlyWithoutTargetOrWithAnIntegerTarget) {
    SetExcelBindingForTesting(&CountingExcel4v, nullptr);
    xl::XLOPER value{}, integer{}, number{};
    value.xltype = xl::xltypeNum;
    // The integer target's value is a type code, the form of second argument that xlCoerce passes
    // on.
    integer.val.w = xl::xltypeStr;
    integer.xltype = xl::xltypeInt;
    number.val.num = 2;
    number.xltype = xl::xltypeNum;
    xl::XLOPER result{};
    EXPECT_EQ(XlCall4(xl::xlCoerce, &result, {&value}), xl::xlretSuccess);
    EXPECT_EQ(XlCall4(xl::xlCoerce, &result, {&value, &integer}), xl::xlretSuccess);
    EXPECT_EQ(g_calls4, 2);
    // A numeric target, a third argument and an empty list are each answered with xlretInvCount
    // before the binding is called.
    EXPECT_EQ(XlCall4(xl::xlCoerce, &result, {&value, &number}), xl::xlretInvCount);
    EXPECT_EQ(XlCall4(xl::xlCoerce, &result, {&value, &integer, &integer}), xl::xlretInvCount);
    EXPECT_EQ(XlCall4(xl::xlCoerce, &result, {}), xl::xlretInvCount);
    EXPECT_EQ(g_calls4, 2);  // the refused forms never reached Excel
}

TEST_F(ExcelCall, OldStyleCallsResetTheTemporaryArea) {
    SetExcelBindingForTesting(&CountingExcel4v, nullptr);
    xl::XLOPER* text = TempValues().Str("Veltrana");
    EXPECT_GT(TempValues().offset(), 0u);
    // The call's result is not checked: the area is reset after any old-style call.
    XlCall4(xl::xlfGetBar, nullptr, {text});
    EXPECT_EQ(TempValues().offset(), 0u);
    SetExcelBindingForTesting(nullptr, nullptr);
    TempValues().Str("x");
    EXPECT_EQ(XlCall4(xl::xlfGetBar, nullptr, {}), xl::xlretFailed);  // no Excel4v: failed, area reset too
    EXPECT_EQ(TempValues().offset(), 0u);
}

TEST_F(ExcelCall, Version12CallsTakeAtMost255Arguments) {
    SetExcelBindingForTesting(nullptr, &HostExports);
    // 256 arguments is one past the limit; the null entries are never read by the counting
    // callback.
    std::vector<xl::XLOPER12*> args(256, nullptr);
    EXPECT_EQ(XlCall12v(xl::xlfRegister, 256, args.data(), nullptr), xl::xlretInvCount);
    EXPECT_EQ(g_hostCalls, 0);
    EXPECT_EQ(XlCall12v(xl::xlfRegister, 255, args.data(), nullptr), xl::xlretSuccess);
    EXPECT_EQ(g_hostCalls, 1);
}

TEST_F(ExcelCall, HostExportWinsOverTheHandedOverPointer) {
    SetExcelBindingForTesting(nullptr, &HostExports);
    HandOverExcel12EntryPoint(&HandedOverCallback);
    EXPECT_EQ(XlCall12(xl::xlAsyncReturn, nullptr, {}), xl::xlretSuccess);
    EXPECT_EQ(g_hostCalls, 1);
    EXPECT_EQ(g_handedCalls, 0);
}

TEST_F(ExcelCall, HandedOverPointerIsUsedWhenTheHostExportsNoneAndKeptAfterwards) {
    SetExcelBindingForTesting(nullptr, &HostExportsNothing);
    EXPECT_EQ(XlCall12(xl::xlAsyncReturn, nullptr, {}), xl::xlretFailed);  // nothing known yet
    HandOverExcel12EntryPoint(&HandedOverCallback);
    HandOverExcel12EntryPoint(&HostCallback);  // once a callback is known, later hand-overs do nothing
    // The first hand-over is still in force, so HandedOverCallback answers this call.
    XlCall12(xl::xlAsyncReturn, nullptr, {});
    EXPECT_EQ(g_handedCalls, 1);
    EXPECT_EQ(g_hostCalls, 0);
}

}  // namespace
}  // namespace xl
