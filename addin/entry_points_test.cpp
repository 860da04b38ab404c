#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addin/app_test_util.h"
#include "addin/exports.h"
#include "addin/registration.h"
#include "addin/registration_tables.h"
#include "buckets/buckets_exports.h"
#include "chips/chip_exports.h"
#include "maps/map_exports.h"
#include "net/setup/server_setup_exports.h"
#include "pinboard/pinboard_exports.h"
#include "retail/retail_exports.h"
#include "xl/excel_text.h"
#include "xl/fake_excel_test_util.h"

using namespace xl;  // the Excel boundary, used throughout the composition root

namespace addin {
namespace {

using xl::testing::FakeExcel;

class EntryPoints : public ::testing::Test {
protected:
    testing::ScratchEnvironment env;
    FakeExcel excel;
};

TEST_F(EntryPoints, OpenRegistersCommandsMenuAndFunctionsInOrder) {
    EXPECT_EQ(xlAutoOpen(), 1);

    ASSERT_FALSE(excel.calls4.empty());
    EXPECT_EQ(excel.calls4.front().xlfn, xl::xlGetName);
    const std::string module = excel.moduleName;

    const auto registers = excel.CallsOf(xl::xlfRegister);
    ASSERT_EQ(registers.size(), 6u + 9u);
    const std::vector<std::vector<std::string>> commands = {
        {module, "fSetupServer", "A", "fSetupServer", "", "2", "Brantwell Veltrana", "l"},
        {module, "BWLVT_PlotMap", "A", "BWLVT_PlotMap", "", "2", "Brantwell Veltrana", "l"},
        {module, "BWLVT_BulkLoad", "A", "BWLVT_BulkLoad", "", "2", "Brantwell Veltrana", "l"},
        {module, "fPinboardWizard", "A", "fPinboardWizard", "", "2", "Brantwell Retail", "l"},
        {module, "fChipWizard", "A", "fChipWizard", "", "2", "Brantwell Veltrana", "l"},
        {module, "fChipData", "A", "fChipData", "", "2", "Brantwell Veltrana", "l"},
    };
    for (std::size_t i = 0; i < commands.size(); ++i) EXPECT_EQ(registers[i]->args, commands[i]);

    // The menu goes on bar 10 before "Help", after GET.BAR found it missing on that same bar.
    const auto bars = excel.CallsOf(xl::xlfGetBar);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0]->args, (std::vector<std::string>{"int:10", "Veltrana", "int:0"}));
    const auto menus = excel.CallsOf(xl::xlfAddMenu);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0]->args, (std::vector<std::string>{"num:10", "multi:5x5", "Help"}));
    ASSERT_EQ(excel.menuArrays.size(), 1u);
    EXPECT_EQ(excel.menuArrays[0],
              (std::vector<std::string>{
                  "Veltrana", "", "", "Brantwell Veltrana Functions", "",
                  "&Plot Map", "BWLVT_PlotMap", "", "Plot a range of cells onto a Geographic map", "",
                  "Pinboard &Wizard", "fPinboardWizard", "", "Wizard to enter Pinboard values into active cell", "",
                  "&Chip Wizard", "fChipWizard", "",
                  "Wizard to design formulas using processing chips into active cell", "",
                  "Configure &Server", "fSetupServer", "", "Setup connection to a Veltrana Server", ""}));

    // Functions: module, procedure, type, name, arguments, "1", category, "Text", "", help, argument helps.
    const auto element = registers.back()->args;
    EXPECT_EQ(element, (std::vector<std::string>{module, "BWL_StringElement", "UUJCCC$", "Element",
                                                 "List Of Values,Element#,Delimiter,Blank Value,Options", "1", "Text",
                                                 "Text", "", "Extract a single value from a list of values",
                                                 "List Of Values", "Element Index", "Delimiter",
                                                 "Value if invalid index", "Options"}));
    std::size_t row = 0;
    for (const FunctionRow& f : FunctionTable()) {
        const auto& args = registers[6 + row++]->args;
        SCOPED_TRACE(f.procedure);
        ASSERT_EQ(args.size(), 10u + f.argumentHelp.size());
        EXPECT_EQ(args[1], f.procedure);
        EXPECT_EQ(args[6], f.procedure == std::string("BWL_StringElement") ? "Text" : "Veltrana");
    }
    EXPECT_EQ(registers[7]->args.size(), 20u);  // "Pinboard": 10 + its ten help texts
    EXPECT_EQ(registers[7]->args[19], "Server override (optional) ");
}

TEST_F(EntryPoints, SecondOpenAddsNoSecondMenuAndCloseRemovesItFromTheSameBar) {
    xlAutoOpen();
    xlAutoOpen();
    EXPECT_EQ(excel.CallsOf(xl::xlfAddMenu).size(), 1u);

    excel.calls4.clear();
    EXPECT_EQ(xlAutoClose(), 1);
    const auto deletes = excel.CallsOf(xl::xlfDeleteMenu);
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0]->args, (std::vector<std::string>{"num:10", "Veltrana"}));
    EXPECT_EQ(excel.CallsOf(xl::xlfGetBar)[0]->args[0], "int:10");
    EXPECT_FALSE(excel.menuPresent);
    // Every name REGISTER defined is deleted: SET.NAME with the name alone.
    std::vector<std::vector<std::string>> names;
    for (const CommandRow& row : CommandTable()) names.push_back({row.procedure});
    for (const FunctionRow& row : FunctionTable()) names.push_back({row.excelName});
    const auto setNames = excel.CallsOf(xl::xlfSetName);
    ASSERT_EQ(setNames.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(setNames[i]->args, names[i]);

    xlAutoClose();  // nothing left to delete
    EXPECT_EQ(excel.CallsOf(xl::xlfDeleteMenu).size(), 1u);
    xlAutoOpen();  // and the next open adds it again
    EXPECT_EQ(excel.CallsOf(xl::xlfAddMenu).size(), 1u);
}

TEST_F(EntryPoints, AddInManagerAnswersTheNameOnlyForActionOne) {
    xl::XLOPER one{};
    one.val.num = 1;
    one.xltype = xl::xltypeNum;
    char oneText[] = "\x01" "1";
    xl::XLOPER oneAsText{};
    oneAsText.val.str = oneText;
    oneAsText.xltype = xl::xltypeStr;
    for (xl::XLOPER* action : {&one, &oneAsText}) {
        xl::XLOPER* answer = xlAddInManagerInfo(action);
        EXPECT_EQ(answer->xltype, xl::xltypeStr);  // static: no DLL-free bit
        EXPECT_EQ(TextFromValue(answer), "Brantwell Veltrana V2");
    }
    xl::XLOPER two = one;
    two.val.num = 2;
    xl::XLOPER* answer = xlAddInManagerInfo(&two);
    EXPECT_EQ(answer->xltype, xl::xltypeErr);
    EXPECT_EQ(answer->val.err, xl::xlerrValue);
    // The action is coerced to an integer (target type 2048).
    const auto coerce = excel.CallsOf(xl::xlCoerce);
    ASSERT_FALSE(coerce.empty());
    EXPECT_EQ(coerce.back()->args[1], "int:2048");

    xl::XLOPER* registered = xlAutoRegister(&one);
    EXPECT_EQ(registered->xltype, xl::xltypeErr);
    EXPECT_EQ(registered->val.err, xl::xlerrValue);
    EXPECT_EQ(xlAutoRemove(), 1);
    EXPECT_EQ(xlAutoAdd(), 1);
}

TEST_F(EntryPoints, FunctionsWithoutAServerAnswerByTheRoadExcelExpects) {
    {
        std::vector<xl::PooledResult> fill(xl::ValuePools::kSlots);  // every pool slot holds a record afterwards
    }
    const std::size_t pooled = xl::GlobalValuePools().PooledResults();
    xl::XLOPER12 handle{};
    FuncPinboard("cell", "", "", "", "", "", "", "", "", "", &handle);
    BWLVT_ChipNew("chip", "", nullptr, nullptr, nullptr, nullptr, nullptr, &handle);
    ASSERT_EQ(excel.completions.size(), 2u);  // each call completed exactly once
    for (const auto& done : excel.completions) {
        EXPECT_EQ(done.handle, &handle);
        EXPECT_EQ(done.type, xl::xltypeErr);  // Excel never frees an asynchronous result: no DLL-free bit
    }
    // The add-in kept both records: they are back in the pool, none leaked to Excel.
    EXPECT_EQ(xl::GlobalValuePools().PooledResults(), pooled);
    EXPECT_EQ(excel.completions[0].err, xl::xlerrNA);    // no server to ask
    EXPECT_EQ(excel.completions[1].err, xl::xlerrName);  // neither a chip nor a bucket without a server

    // "PinboardOld" (and the booking usage that asks through it) answers the empty text when it cannot ask
    // a server.
    for (xl::XLOPER* old : {FuncPinboardOld("cell", "", "", "", "", "", "", "", "", ""),
                            FuncBookingUsage(1.0, "", "", 2.0)}) {
        ASSERT_EQ(old->xltype, xl::xltypeStr);
        EXPECT_EQ(old->val.str[0], 0);
    }

    xl::XLOPER* filter = FuncFilter("", "", "", "", "");
    EXPECT_EQ(filter->xltype, xl::xltypeErr);
    EXPECT_EQ(filter->val.err, xl::xlerrName);  // a filter needs a name
    EXPECT_EQ(fSetupServer(), 1);  // the dialog closes at once when nobody can see it
    EXPECT_EQ(DebugMap(), 0);
    EXPECT_EQ(DebugPinWizard(), 0);
}

TEST(EntryPointsCom, ServesNoClassesAndStaysLoaded) {
    void* object = &object;
    EXPECT_EQ(static_cast<std::uint32_t>(DllGetClassObject(nullptr, nullptr, &object)), 0x80040111u);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(DllCanUnloadNow(), 1);
    EXPECT_EQ(DllRegisterServer(), 0);
}

}  // namespace
}  // namespace addin
