#include "addin/registration.h"

#include <array>
#include <vector>

#include "addin/registration_tables.h"
#include "xl/excel_call.h"
#include "xl/excel_text.h"
#include "xl/temp_values.h"
#include "xl/text_holders.h"

using namespace xl;  // the Excel boundary, used throughout the composition root

namespace addin {
namespace {

constexpr std::size_t kMenuCells = 25;  // 5 rows x 5 columns

OldTextHolder& ModuleHolder() {
    static OldTextHolder holder;  // kept from open until the end of the process
    return holder;
}

// GET.BAR(bar, "Veltrana", 0): the menu's position, or an error value when it is not there.
int QueryMenu(xl::XLOPER* answer) {
    TempValueArea& temp = TempValues();
    return XlCall4(xl::xlfGetBar, answer, {temp.Int(kMenuBar), temp.Str(kMenuName), temp.Int(0)});
}

}  // namespace

xl::XLOPER* LoadModuleText() {
    xl::XLOPER name{};
    if (XlCall4(xl::xlGetName, &name, {}) == xl::xlretSuccess) {
        ModuleHolder().Set(TextFromValue(&name));
        XlCall4(xl::xlFree, nullptr, {&name});
    }
    return ModuleHolder().value();
}

void RegisterCommands(xl::XLOPER* moduleText) {
    for (const CommandRow& row : CommandTable()) {
        // Command rows live in fixed holders rather than the temporary area.
        OldTextHolder procedure(row.procedure), type("A"), function(row.procedure), arguments(""), macroType("2"),
            category(row.category), shortcut("l");
        xl::XLOPER result{};
        XlCall4(xl::xlfRegister, &result,
                {moduleText, procedure.value(), type.value(), function.value(), arguments.value(), macroType.value(),
                 category.value(), shortcut.value()});
    }
}

void AddVeltranaMenu() {
    static xl::XLOPER barAnswer;  // the result of the menu-bar query
    barAnswer = xl::XLOPER{};
    if (QueryMenu(&barAnswer) != xl::xlretSuccess || xl::BaseType(barAnswer.xltype) != xl::xltypeErr) return;

    // The array and its texts stay allocated for the life of the process.
    static std::array<OldTextHolder, kMenuCells> texts;
    static std::array<xl::XLOPER, kMenuCells> cells;
    static xl::XLOPER menu;
    std::size_t i = 0;
    for (const MenuRow& row : MenuTable()) {
        for (const char* text : {row.name, row.command, "", row.statusText, ""}) {
            texts[i].Set(text);
            cells[i] = *texts[i].value();
            ++i;
        }
    }
    menu.val.array.lparray = cells.data();
    menu.val.array.rows = 5;
    menu.val.array.columns = 5;
    menu.xltype = xl::xltypeMulti;

    TempValueArea& temp = TempValues();
    xl::XLOPER result{};
    XlCall4(xl::xlfAddMenu, &result, {temp.Num(kMenuBar), &menu, temp.Str("Help")});
}

void RegisterFunctions(xl::XLOPER* moduleText) {
    for (const FunctionRow& row : FunctionTable()) {
        TempValueArea& temp = TempValues();
        std::vector<xl::XLOPER*> args = {moduleText,
                                         temp.Str(row.procedure),
                                         temp.Str(row.typeText),
                                         temp.Str(row.excelName),
                                         temp.Str(row.argumentText),
                                         temp.Str("1"),
                                         temp.Str(row.category),
                                         temp.Str("Text"),
                                         temp.Str(""),
                                         temp.Str(row.functionHelp)};
        for (const char* help : row.argumentHelp) args.push_back(temp.Str(help));
        xl::XLOPER result{};
        XlCall4v(xl::xlfRegister, &result, static_cast<int>(args.size()), args.data());
    }
}

void RemoveVeltranaMenu() {
    static xl::XLOPER barAnswer;
    barAnswer = xl::XLOPER{};
    if (QueryMenu(&barAnswer) != xl::xlretSuccess) return;
    if (xl::BaseType(barAnswer.xltype) != xl::xltypeErr) {
        TempValueArea& temp = TempValues();
        xl::XLOPER result{};
        XlCall4(xl::xlfDeleteMenu, &result, {temp.Num(kMenuBar), temp.Str(kMenuName)});
    }
    XlCall4(xl::xlFree, nullptr, {&barAnswer});
}

void DeleteRegisteredNames() {
    auto deleteName = [](const char* name) {
        TempValueArea& temp = TempValues();
        xl::XLOPER result{};
        XlCall4(xl::xlfSetName, &result, {temp.Str(name)});
    };
    for (const CommandRow& row : CommandTable()) deleteName(row.procedure);
    for (const FunctionRow& row : FunctionTable()) deleteName(row.excelName);
}

}  // namespace addin
