#include "tools/xlhost/evaluator.h"

#include "tools/xlhost/calculation_state.h"
#include "tools/xlhost/coerce.h"
#include "tools/xlhost/function_call.h"
#include "tools/xlhost/register_function.h"
#include "tools/xlhost/text_codec.h"
#include "xl/xl_api.h"

namespace xlhost {
namespace {

enum class BuiltIn { None, Register, RegisterId, Call };

BuiltIn BuiltInNamed(std::string_view name) {
    if (EqualsIgnoreCase(name, "REGISTER")) return BuiltIn::Register;
    if (EqualsIgnoreCase(name, "REGISTER.ID")) return BuiltIn::RegisterId;
    if (EqualsIgnoreCase(name, "CALL")) return BuiltIn::Call;
    return BuiltIn::None;
}

// What a formula that waits on an uncalculated cell evaluates to meanwhile; it is never shown.
Value Abandoned() { return Value::Error(xl::xlerrNA); }

Value Evaluate(ExcelHost& host, const Expr& expr) {
    const Sheet& sheet = host.GetSheet();
    switch (expr.kind) {
        case Expr::Kind::Constant: return expr.constant;
        case Expr::Kind::Omitted: return Value::Missing();
        case Expr::Kind::Reference: return Value::Reference(0, {expr.range.ToArea()});
        case Expr::Kind::Negate: {
            const Value raw = Evaluate(host, expr.args.front());
            if (CalculationWaits() || NoteUncalculated(sheet, raw)) return Abandoned();
            const Value operand = ScalarOf(raw, sheet);
            if (operand.kind == ValueKind::Error) return operand;
            auto n = ToNumber(operand);
            return n ? Value::Number(-*n) : Value::Error(xl::xlerrValue);
        }
        case Expr::Kind::Call: break;
    }
    const BuiltIn builtIn = BuiltInNamed(expr.name);
    std::optional<Registration> entry;
    if (builtIn == BuiltIn::None) {
        entry = host.GetRegistrations().FindByName(expr.name);
        if (!entry) return Value::Error(xl::xlerrName);
        if (entry->IsCommand()) return Value::Error(xl::xlerrValue);  // commands do not run inside formulas
    } else if (!host.OnMainThread()) {
        return Value::Error(xl::xlerrValue);
    }

    std::vector<Value> args;
    args.reserve(expr.args.size());
    for (const Expr& arg : expr.args) {
        args.push_back(Evaluate(host, arg));
        if (CalculationWaits()) return Abandoned();
    }
    Value result;
    switch (builtIn) {
        case BuiltIn::Register:
        case BuiltIn::RegisterId:
            for (Value& arg : args) {
                if (NoteUncalculated(sheet, arg)) return Abandoned();
                arg = ScalarOf(arg, sheet);
            }
            result = builtIn == BuiltIn::Register ? RegisterFunction(host, args) : RegisterId(host, args);
            break;
        case BuiltIn::Call: result = CallProcedure(host, args); break;
        case BuiltIn::None: result = CallRegisteredFunction(host, *entry, args); break;
    }
    return CalculationWaits() ? Abandoned() : result;
}

}  // namespace

Value EvaluateFormula(ExcelHost& host, const Expr& root, const Area& caller) {
    CallerScope scope(CallerKind::Cell, caller);
    return Evaluate(host, root);
}

Value ResolveResult(ExcelHost& host, const Value& result) {
    Value value = Dereference(result, host.GetSheet());
    if (value.kind == ValueKind::Missing) return Value::Nil();
    return value;
}

CellCalculation CalculateCell(ExcelHost& host, const Expr& root, const Area& caller) {
    CalculationState state;
    CellCalculation calculation;
    {
        CalculationScope scope(state);
        const Value result = EvaluateFormula(host, root, caller);
        // A reference result shows the cells it names, so it waits on them as an argument would.
        if (!state.Waiting() && !NoteUncalculated(host.GetSheet(), result)) {
            calculation.value = ResolveResult(host, result);
        }
    }
    calculation.waitingOn = std::move(state.waitingOn);
    return calculation;
}

bool IsThreadSafeFormula(ExcelHost& host, const Expr& root) {
    bool safe = true;
    ForEachCall(root, [&](const std::string& name) {
        if (!safe) return;
        if (BuiltInNamed(name) != BuiltIn::None) {
            safe = false;
        } else if (auto entry = host.GetRegistrations().FindByName(name)) {
            safe = entry->type.threadSafe;
        }
    });
    return safe;
}

std::vector<Value> SpreadOverRange(const Value& result, int rows, int cols) {
    std::vector<Value> cells;
    cells.reserve(static_cast<std::size_t>(rows) * cols);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            if (result.kind != ValueKind::Array) {
                cells.push_back(result);
                continue;
            }
            const int rr = result.rows == 1 ? 0 : r;
            const int cc = result.cols == 1 ? 0 : c;
            cells.push_back(rr < result.rows && cc < result.cols ? result.At(rr, cc) : Value::Error(xl::xlerrNA));
        }
    }
    return cells;
}

}  // namespace xlhost
