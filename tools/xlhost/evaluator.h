// Evaluating parsed formulas: nested calls first, then the registered function by its Excel name
// (case-insensitive; #NAME? when unknown), with the built-in REGISTER.
#pragma once

#include <vector>

#include "tools/xlhost/excel_host.h"
#include "tools/xlhost/formula.h"
#include "tools/xlhost/value.h"

namespace xlhost {

// Evaluates a formula entered in `caller` (one cell, or an array formula's range). The result may
// be a reference; ResolveResult turns it into what the cell shows.
Value EvaluateFormula(ExcelHost& host, const Expr& root, const Area& caller);
Value ResolveResult(ExcelHost& host, const Value& result);

// True when every function the formula calls is registered thread-safe, so that it may run on a
// calculation thread. REGISTER is not.
bool IsThreadSafeFormula(ExcelHost& host, const Expr& root);

// The values an array formula over rows x cols cells shows: a single value fills every cell, a row
// or column repeats, and cells beyond the result show #N/A.
std::vector<Value> SpreadOverRange(const Value& result, int rows, int cols);

}  // namespace xlhost
