// Parsed worksheet formulas: "=Name(arg, ...)" where an argument is a constant, an omitted argument,
// a cell or range address, a nested call, a negation or an array constant.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/xlhost/cell_ref.h"
#include "tools/xlhost/value.h"

namespace xlhost {

struct Expr {
    enum class Kind { Constant, Omitted, Reference, Call, Negate };

    Kind kind = Kind::Omitted;
    Value constant;              // Constant (arrays included)
    RangeAddress range;          // Reference
    std::string name;            // Call: the name as written
    std::vector<Expr> args;      // Call: the arguments; Negate: the one operand
};

struct ParsedFormula {
    bool ok = false;
    Expr root;
    std::string error;  // why parsing failed
};

// Parses a formula; the leading "=" is required.
ParsedFormula ParseFormula(std::string_view text);

// The formula in R1C1 notation as seen from its own cell, with a leading "=".
std::string RenderR1C1(const Expr& root, int fromRow, int fromCol);

// Calls the visitor for every call name in the expression, outermost first.
template <typename Visitor>
void ForEachCall(const Expr& expr, Visitor&& visit) {
    if (expr.kind == Expr::Kind::Call) visit(expr.name);
    for (const Expr& arg : expr.args) ForEachCall(arg, visit);
}

}  // namespace xlhost
