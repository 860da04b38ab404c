#include "tools/xlhost/evaluator.h"

#include "addin/xl_api.h"
#include "tools/xlhost/coerce.h"
#include "tools/xlhost/function_call.h"
#include "tools/xlhost/register_function.h"
#include "tools/xlhost/text_codec.h"

namespace xlhost {
namespace {

bool IsRegisterName(std::string_view name) { return EqualsIgnoreCase(name, "REGISTER"); }

Value Evaluate(ExcelHost& host, const Expr& expr) {
    switch (expr.kind) {
        case Expr::Kind::Constant: return expr.constant;
        case Expr::Kind::Omitted: return Value::Missing();
        case Expr::Kind::Reference: return Value::Reference(0, {expr.range.ToArea()});
        case Expr::Kind::Negate: {
            const Value operand = ScalarOf(Evaluate(host, expr.args.front()), host.GetSheet());
            if (operand.kind == ValueKind::Error) return operand;
            auto n = ToNumber(operand);
            return n ? Value::Number(-*n) : Value::Error(xl::xlerrValue);
        }
        case Expr::Kind::Call: break;
    }
    std::vector<Value> args;
    args.reserve(expr.args.size());
    if (IsRegisterName(expr.name)) {
        if (!host.OnMainThread()) return Value::Error(xl::xlerrValue);
        for (const Expr& arg : expr.args) args.push_back(ScalarOf(Evaluate(host, arg), host.GetSheet()));
        return RegisterFunction(host, args);
    }
    auto entry = host.GetRegistrations().FindByName(expr.name);
    if (!entry) return Value::Error(xl::xlerrName);
    if (entry->IsCommand()) return Value::Error(xl::xlerrValue);  // commands do not run inside formulas
    for (const Expr& arg : expr.args) args.push_back(Evaluate(host, arg));
    return CallRegisteredFunction(host, *entry, args);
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

bool IsThreadSafeFormula(ExcelHost& host, const Expr& root) {
    bool safe = true;
    ForEachCall(root, [&](const std::string& name) {
        if (!safe) return;
        if (IsRegisterName(name)) {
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
