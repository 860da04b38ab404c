// Sheet files: one cell a line, "CELL: content", where content is a constant in literal notation
// (an unquoted word is text) or a formula; "A1:B10: =..." enters an array formula over the range.
// "Sheet2!B2: ..." puts the cell on another sheet of the book (created on first mention); a cell
// without a sheet name is on the first sheet, Sheet1. Blank lines and lines starting with '#' are ignored.
#pragma once

#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "tools/xlhost/formula.h"
#include "tools/xlhost/value.h"

namespace xlhost {

struct SheetEntry {
    int line = 0;
    std::string sheet;                     // "Sheet2"; empty for the first sheet
    Area range;
    bool isArrayFormula = false;
    std::string formulaText;               // non-empty for a formula
    std::shared_ptr<const Expr> formula;
    Value constant;
};

// Reads every entry; on the first bad line returns false with "line N: reason" in error.
bool ParseSheetFile(std::istream& in, std::vector<SheetEntry>& entries, std::string& error);

}  // namespace xlhost
