#include "tools/xlhost/callbacks.h"

#include <gtest/gtest.h>

#include "tools/xlhost/calculation_state.h"
#include "xl/xl_api.h"

namespace xlhost {
namespace {

class CallbacksTest : public testing::Test {
protected:
    CallbacksTest() : host_(ExcelHost::Options{1, std::chrono::milliseconds(100)}) {
        host_.GetSheet().SetConstant(0, 0, Value::Number(5));          // A1: 5
        host_.GetSheet().SetFormula(0, 1, "=F()", nullptr);            // B1: not calculated yet
    }

    static Value Ref(Area area) { return Value::Reference(0, {area}); }

    int Coerce(const Value& source, Value& result) { return DispatchCallback(host_, xl::xlCoerce, {source}, result); }

    ExcelHost host_;
};

TEST_F(CallbacksTest, CoerceOfAnUncalculatedCellTellsAWorksheetFunctionToWait) {
    const Area b1{0, 0, 1, 1};
    CalculationState state;
    CallerScope caller(CallerKind::Cell, Area{4, 4, 4, 4});
    CalculationScope scope(state);
    Value result;

    EXPECT_EQ(Coerce(Ref({0, 0, 0, 0}), result), xl::xlretSuccess);
    EXPECT_EQ(result.number, 5);
    EXPECT_FALSE(state.Waiting());

    // The cell itself, or an area holding it.
    EXPECT_EQ(Coerce(Ref(b1), result), xl::xlretUncalced);
    EXPECT_EQ(Coerce(Ref({0, 3, 0, 2}), result), xl::xlretUncalced);
    EXPECT_EQ(state.waitingOn, (std::vector<std::pair<int, int>>{{0, 1}}));

    // A macro-sheet equivalent reads the old value.
    CalculationState macroState;
    macroState.macroEquivalent = true;
    {
        CalculationScope macro(macroState);
        EXPECT_EQ(Coerce(Ref(b1), result), xl::xlretSuccess);
        EXPECT_EQ(result.kind, ValueKind::Nil);
    }
    EXPECT_FALSE(macroState.Waiting());

    // Once calculated, the value.
    host_.GetSheet().SetResult(0, 1, Value::Number(7));
    EXPECT_EQ(Coerce(Ref(b1), result), xl::xlretSuccess);
    EXPECT_EQ(result.number, 7);
}

TEST_F(CallbacksTest, OutsideASheetCalculationUncalculatedCellsReadAsTheyAre) {
    Value result;
    {
        CallerScope command(CallerKind::Command);
        CalculationState state;
        CalculationScope scope(state);
        EXPECT_EQ(Coerce(Ref({0, 0, 1, 1}), result), xl::xlretSuccess);  // commands are never told to wait
    }
    CallerScope caller(CallerKind::Cell, Area{0, 0, 0, 0});
    EXPECT_EQ(Coerce(Ref({0, 0, 1, 1}), result), xl::xlretSuccess);  // eval: no sheet calculation
    EXPECT_EQ(result.kind, ValueKind::Nil);
}

TEST_F(CallbacksTest, CallerNamesTheSheetThatSheetIdAnswers) {
    const Area range{2, 3, 4, 6};
    CallerScope caller(CallerKind::Cell, range);
    Value sheet, cell;
    ASSERT_EQ(DispatchCallback(host_, xl::xlSheetId, {}, sheet), xl::xlretSuccess);
    ASSERT_EQ(DispatchCallback(host_, xl::xlfCaller, {}, cell), xl::xlretSuccess);
    ASSERT_EQ(cell.kind, ValueKind::Reference);
    EXPECT_NE(sheet.sheetId, 0u);
    EXPECT_EQ(cell.sheetId, sheet.sheetId);
    EXPECT_EQ(cell.areas, std::vector<Area>{range});  // an array formula's whole range
}

TEST_F(CallbacksTest, ACellOfAnotherSheetNamesItsOwnSheetWhileTheActiveSheetStays) {
    Sheet* second = host_.FindSheet("Sheet2", true);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(host_.FindSheet("[Book1]sheet2"), second);
    SheetScope on(*second);
    CallerScope caller(CallerKind::Cell, Area{1, 1, 1, 1});
    Value active, cell, name;
    ASSERT_EQ(DispatchCallback(host_, xl::xlSheetId, {}, active), xl::xlretSuccess);
    ASSERT_EQ(DispatchCallback(host_, xl::xlfCaller, {}, cell), xl::xlretSuccess);
    EXPECT_EQ(active.sheetId, Sheet::kSheetId);
    EXPECT_EQ(cell.sheetId, second->Id());
    EXPECT_NE(cell.sheetId, active.sheetId);
    ASSERT_EQ(DispatchCallback(host_, xl::xlSheetNm, {cell}, name), xl::xlretSuccess);
    EXPECT_EQ(name.text, "[Book1]Sheet2");
}

TEST_F(CallbacksTest, WhatAFunctionMayCallFollowsItsRegistration) {
    Value result;
    FunctionCall safe{"Safe", true};
    {
        FunctionCallScope scope(safe);  // on the main thread, yet registered thread-safe
        EXPECT_EQ(DispatchCallback(host_, xl::xlfGetBar, {}, result), xl::xlretNotThreadSafe);
        EXPECT_EQ(DispatchCallback(host_, xl::xlGetName, {}, result), xl::xlretNotThreadSafe);
        EXPECT_EQ(DispatchCallback(host_, xl::xlSheetId, {}, result), xl::xlretSuccess);
    }
    FunctionCall plain{"Plain", false};
    FunctionCallScope scope(plain);
    EXPECT_EQ(DispatchCallback(host_, xl::xlGetName, {}, result), xl::xlretSuccess);
    EXPECT_EQ(DispatchCallback(host_, xl::xlcFileDelete, {Value::Text("x")}, result), xl::xlretInvXlfn);
}

}  // namespace
}  // namespace xlhost
