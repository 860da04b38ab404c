#include "tools/xlhost/callbacks.h"

#include <cmath>

#include "tools/xlhost/calculation_state.h"
#include "tools/xlhost/coerce.h"
#include "tools/xlhost/literal.h"
#include "tools/xlhost/register_function.h"
#include "tools/xlhost/text_codec.h"
#include "xl/xl_api.h"

namespace xlhost {
namespace {

using Args = std::vector<Value>;

const Value& Arg(const Args& args, std::size_t i) {
    static const Value kMissing = Value::Missing();
    return i < args.size() ? args[i] : kMissing;
}

bool IsGiven(const Value& v) { return v.kind != ValueKind::Missing && v.kind != ValueKind::Nil; }

std::optional<int> IntArg(const Value& v) {
    auto n = ToNumber(v);
    if (!n || v.kind == ValueKind::Missing || std::fabs(*n) > 1e9) return std::nullopt;
    return static_cast<int>(std::trunc(*n));
}

// Callbacks that a function registered as thread-safe may make, on whatever thread it runs; everything
// else is refused to such a function and to any calculation thread (xlGetName included, as Excel does).
bool IsThreadSafeCallback(int fn) {
    switch (fn) {
        case xl::xlCoerce:
        case xl::xlfCaller:
        case xl::xlSheetId:
        case xl::xlSheetNm:
        case xl::xlAbort:
        case xl::xlStack:
        case xl::xlGetHwnd:
        case xl::xlGetInst: return true;
        default: return false;
    }
}

// Names a registered function defines (xlfSetName, SET.NAME): only deleting one (no value) is answered.
int SetName(ExcelHost& host, const Args& args, Value& result) {
    if (args.empty() || args.size() > 2) return xl::xlretInvCount;
    if (args[0].kind != ValueKind::Text || args[0].text.empty()) return xl::xlretInvXloper;
    if (IsGiven(Arg(args, 1))) return xl::xlretFailed;  // defining names is not played
    host.RecordDeletedName(args[0].text);
    result = Value::Boolean(host.GetRegistrations().RemoveName(args[0].text));
    return xl::xlretSuccess;
}

// A reference of this sheet as one area, or nothing.
std::optional<Area> AreaOf(ExcelHost& host, const Value& v) {
    if (v.kind != ValueKind::Reference || v.areas.empty()) return std::nullopt;
    if (!host.GetSheet().IsThisSheet(v.sheetId)) return std::nullopt;
    return v.areas.front();
}

int Coerce(ExcelHost& host, const Args& args, Value& result) {
    if (args.empty() || args.size() > 2) return xl::xlretInvCount;
    unsigned mask = 0;
    const Value& type = Arg(args, 1);
    if (IsGiven(type)) {
        auto n = IntArg(type);
        if (!n) return xl::xlretInvXloper;
        mask = static_cast<unsigned>(*n);
    }
    // A worksheet function that reads a formula cell not calculated yet is told so, and is calculated
    // again afterwards; a macro-sheet-equivalent one reads the cell's old value instead.
    const CalculationState* state = CalculationScope::Current();
    if (CallerScope::Current().kind == CallerKind::Cell && state && !state->macroEquivalent &&
        NoteUncalculated(host.GetSheet(), args[0])) {
        if (FunctionCall* call = FunctionCallScope::Current()) call->uncalculated = true;
        return xl::xlretUncalced;
    }
    auto value = xlhost::Coerce(args[0], mask, host.GetSheet());
    if (!value) return xl::xlretInvXloper;
    result = std::move(*value);
    return xl::xlretSuccess;
}

// Writes one constant or formula text into a cell, as typing it would.
void EnterIntoCell(ExcelHost& host, int row, int col, const Value& content) {
    Sheet& sheet = host.GetSheet();
    if (content.kind == ValueKind::Text && !content.text.empty() && content.text.front() == '=') {
        ParsedFormula parsed = ParseFormula(content.text);
        std::shared_ptr<const Expr> expr;
        if (parsed.ok) expr = std::make_shared<const Expr>(std::move(parsed.root));
        sheet.SetFormula(row, col, content.text, std::move(expr));
    } else if (content.kind == ValueKind::Text) {
        sheet.SetConstant(row, col, ParseTypedEntry(content.text));
    } else {
        sheet.SetConstant(row, col, content.kind == ValueKind::Missing ? Value::Nil() : content);
    }
    sheet.RecordWrite(row, col);
}

// FORMULA(formula_text, [reference]): enters the text into every cell of the reference, or the active cell.
int Formula(ExcelHost& host, const Args& args, Value& result) {
    if (args.empty() || args.size() > 2) return xl::xlretInvCount;
    Value content = ScalarOf(args[0], host.GetSheet());
    if (content.kind == ValueKind::Error || content.kind == ValueKind::Array) return xl::xlretInvXloper;
    Area target;
    if (IsGiven(Arg(args, 1))) {
        auto area = AreaOf(host, args[1]);
        if (!area) return xl::xlretInvXloper;
        target = *area;
    } else {
        auto [row, col] = host.GetSheet().ActiveCell();
        target = Area{row, row, col, col};
    }
    if (static_cast<long long>(target.Rows()) * target.Cols() > 1000000) return xl::xlretFailed;
    for (int r = target.rowFirst; r <= target.rowLast; ++r) {
        for (int c = target.colFirst; c <= target.colLast; ++c) EnterIntoCell(host, r, c, content);
    }
    result = Value::Boolean(true);
    return xl::xlretSuccess;
}

// xlSet(reference, [value]): constant values into the cells; an array fills them by position.
int Set(ExcelHost& host, const Args& args, Value& result) {
    if (args.empty() || args.size() > 2) return xl::xlretInvCount;
    auto area = AreaOf(host, args[0]);
    if (!area || args[0].areas.size() != 1) return xl::xlretInvXloper;
    if (static_cast<long long>(area->Rows()) * area->Cols() > 1000000) return xl::xlretFailed;
    const Value value = Dereference(Arg(args, 1), host.GetSheet());
    for (int r = 0; r < area->Rows(); ++r) {
        for (int c = 0; c < area->Cols(); ++c) {
            Value cell = value;
            if (value.kind == ValueKind::Array) {
                cell = (r < value.rows && c < value.cols) ? value.At(r, c) : Value::Error(xl::xlerrNA);
            } else if (value.kind == ValueKind::Missing) {
                cell = Value::Nil();
            }
            host.GetSheet().SetConstant(area->rowFirst + r, area->colFirst + c, cell);
            host.GetSheet().RecordWrite(area->rowFirst + r, area->colFirst + c);
        }
    }
    result = Value::Boolean(true);
    return xl::xlretSuccess;
}

int GetFormula(ExcelHost& host, const Args& args, Value& result) {
    if (args.size() != 1) return xl::xlretInvCount;
    auto area = AreaOf(host, args[0]);
    if (!area) return xl::xlretInvXloper;
    auto cell = host.GetSheet().GetCell(area->rowFirst, area->colFirst);
    if (!cell) {
        result = Value::Text({});
    } else if (!cell->formulaText.empty()) {
        result = Value::Text(cell->formula ? RenderR1C1(*cell->formula, cell->anchorRow, cell->anchorCol) : cell->formulaText);
    } else {
        result = Value::Text(cell->value.kind == ValueKind::Text ? cell->value.text : FormatLiteral(cell->value));
    }
    return xl::xlretSuccess;
}

MenuModel::Rows MenuRows(const Value& array) {
    MenuModel::Rows rows;
    if (array.kind != ValueKind::Array) return rows;
    for (int r = 0; r < array.rows; ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < array.cols; ++c) row.push_back(FormatRaw(array.At(r, c)));
        rows.push_back(std::move(row));
    }
    return rows;
}

// ADD.MENU(bar, menu_array, [before], [submenu]): adds a menu to a bar and answers its position.
int AddMenu(ExcelHost& host, const Args& args, Value& result) {
    if (args.size() < 2 || args.size() > 4) return xl::xlretInvCount;
    result = Value::Error(xl::xlerrValue);
    auto bar = IntArg(args[0]);
    const Value rowsValue = Dereference(args[1], host.GetSheet());
    if (!bar || rowsValue.kind != ValueKind::Array || IsGiven(Arg(args, 3))) return xl::xlretSuccess;
    std::optional<std::string> before;
    std::optional<int> beforePosition;
    const Value& position = Arg(args, 2);
    if (position.kind == ValueKind::Text) {
        before = position.text;
    } else if (IsGiven(position)) {
        beforePosition = IntArg(position);
    }
    if (auto at = host.Menus().AddMenu(*bar, MenuRows(rowsValue), before, beforePosition)) result = Value::Number(*at);
    return xl::xlretSuccess;
}

// DELETE.MENU(bar, menu): removes a menu named or numbered; TRUE, or #VALUE! when there is none.
int DeleteMenu(ExcelHost& host, const Args& args, Value& result) {
    if (args.size() != 2) return xl::xlretInvCount;
    auto bar = IntArg(args[0]);
    bool deleted = false;
    if (bar && args[1].kind == ValueKind::Text) {
        deleted = host.Menus().DeleteMenu(*bar, args[1].text);
    } else if (bar) {
        if (auto position = IntArg(args[1])) deleted = host.Menus().DeleteMenuAt(*bar, *position);
    }
    result = deleted ? Value::Boolean(true) : Value::Error(xl::xlerrValue);
    return xl::xlretSuccess;
}

// GET.BAR(): the active bar (the worksheet menu bar, 10). GET.BAR(bar, menu, 0): the position of a
// named menu, or #N/A.
int GetBar(ExcelHost& host, const Args& args, Value& result) {
    if (args.empty()) {
        result = Value::Number(10);
        return xl::xlretSuccess;
    }
    if (args.size() > 3) return xl::xlretInvCount;
    result = Value::Error(xl::xlerrNA);
    auto bar = IntArg(args[0]);
    auto command = IsGiven(Arg(args, 2)) ? IntArg(args[2]) : std::optional<int>(0);
    if (!bar || !command || *command != 0 || Arg(args, 1).kind != ValueKind::Text) return xl::xlretSuccess;
    if (auto position = host.Menus().MenuPosition(*bar, args[1].text)) result = Value::Number(*position);
    return xl::xlretSuccess;
}

// A worksheet cell's caller is a reference that names the cell's own sheet: the id xlSheetId answers
// for that sheet's name.
int CallerOf(ExcelHost& host, Value& result) {
    const auto& caller = CallerScope::Current();
    result = caller.kind == CallerKind::Cell ? Value::Reference(host.GetSheet().Id(), {caller.area})
                                             : Value::Error(xl::xlerrRef);
    return xl::xlretSuccess;
}

// Without an argument the active sheet (always the first); with a name that sheet.
int SheetId(ExcelHost& host, const Args& args, Value& result) {
    const Value& name = Arg(args, 0);
    Sheet* sheet = &host.FirstSheet();
    if (IsGiven(name)) {
        sheet = name.kind == ValueKind::Text ? host.FindSheet(name.text) : nullptr;
        if (sheet == nullptr) return xl::xlretInvXloper;
    }
    result = Value::Reference(sheet->Id(), {});
    return xl::xlretSuccess;
}

int SheetName(ExcelHost& host, const Args& args, Value& result) {
    if (args.size() != 1 || args[0].kind != ValueKind::Reference) return xl::xlretInvXloper;
    const Sheet* sheet = args[0].sheetId == 0 ? &host.GetSheet() : host.SheetById(args[0].sheetId);
    if (sheet == nullptr) return xl::xlretInvXloper;
    result = Value::Text(sheet->Name());
    return xl::xlretSuccess;
}

}  // namespace

int DispatchCallback(ExcelHost& host, int fn, const std::vector<Value>& args, Value& result) {
    // A function registered as thread-safe may make only the thread-safe callbacks, even when it
    // happens to run on the main thread; a calculation thread never makes the others.
    const FunctionCall* call = FunctionCallScope::Current();
    if ((!host.OnMainThread() || (call && call->threadSafe)) && !IsThreadSafeCallback(fn)) {
        return xl::xlretNotThreadSafe;
    }
    const bool inFunction = CallerScope::Current().kind == CallerKind::Cell;
    switch (fn) {
        case xl::xlCoerce: return Coerce(host, args, result);
        case xl::xlSet:
            if (inFunction) return xl::xlretFailed;  // worksheet functions cannot change cells
            return Set(host, args, result);
        case xl::xlSheetId: return SheetId(host, args, result);
        case xl::xlSheetNm: return SheetName(host, args, result);
        case xl::xlAbort: result = Value::Boolean(false); return xl::xlretSuccess;
        case xl::xlStack: result = Value::Integer(30000); return xl::xlretSuccess;
        case xl::xlGetHwnd: result = Value::Integer(0); return xl::xlretSuccess;
        case xl::xlGetInst: result = Value::Integer(0); return xl::xlretSuccess;
        case xl::xlGetName: result = Value::Text(host.AddinPath()); return xl::xlretSuccess;
        case xl::xlfCaller: return CallerOf(host, result);
        case xl::xlfActiveCell: {
            auto [row, col] = host.GetSheet().ActiveCell();
            result = Value::Reference(host.GetSheet().Id(), {Area{row, row, col, col}});
            return xl::xlretSuccess;
        }
        case xl::xlfSelection:
            result = Value::Reference(host.GetSheet().Id(), {host.GetSheet().Selection()});
            return xl::xlretSuccess;
        case xl::xlfGetFormula: return GetFormula(host, args, result);
        case xl::xlfRegister: result = RegisterFunction(host, args); return xl::xlretSuccess;
        case xl::xlfSetName: return SetName(host, args, result);
        case xl::xlfAddMenu: return AddMenu(host, args, result);
        case xl::xlfDeleteMenu: return DeleteMenu(host, args, result);
        case xl::xlfGetBar: return GetBar(host, args, result);
        case xl::xlcFormula:
            if (inFunction) return xl::xlretFailed;  // commands cannot run inside a worksheet function
            return Formula(host, args, result);
        default: return xl::xlretInvXlfn;
    }
}

}  // namespace xlhost
