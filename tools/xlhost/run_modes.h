// The three things the host does once the add-in is open: evaluate formulas, calculate a sheet file
// (and run a command on it), and list the registrations with the menu bars.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/xlhost/excel_host.h"
#include "tools/xlhost/formula.h"
#include "tools/xlhost/sheet_file.h"

namespace xlhost {

// Each formula as if entered in A1: thread-safe ones run concurrently on the calculation threads,
// the others on the main thread once the earlier ones finished; one result line each, in order.
void RunEval(ExcelHost& host, const std::vector<Expr>& formulas, std::ostream& out);

// Enters the sheet and calculates its formulas: in file order, except that a formula needing a formula
// cell not calculated yet is calculated again after that cell (formulas in a circle show #N/A, with a
// note on `diagnostics`). Prints "CELL<TAB>result" for each formula cell in file order. Then selects
// `selection` and runs `command` (false when no such command is registered), printing "CELL: content" for
// each cell the command wrote (its formula or constant as a sheet file holds it), then calculating the formulas
// among them and printing "CELL<TAB>result" for each.
bool RunSheet(ExcelHost& host, const std::vector<SheetEntry>& entries, const std::optional<Area>& selection,
              const std::optional<std::string>& command, std::ostream& out, std::ostream& diagnostics,
              std::string& error);

// One line per REGISTER call, then the menu bars.
void RunRegistrations(ExcelHost& host, std::ostream& out);

}  // namespace xlhost
