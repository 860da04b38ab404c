#include "tools/xlhost/run_modes.h"

#include <exception>
#include <future>
#include <map>
#include <set>
#include <tuple>

#include "tools/xlhost/calculation_order.h"
#include "tools/xlhost/coerce.h"
#include "tools/xlhost/evaluator.h"
#include "tools/xlhost/function_call.h"
#include "tools/xlhost/literal.h"
#include "xl/xl_api.h"

namespace xlhost {
namespace {

constexpr Area kA1{0, 0, 0, 0};

// The sheet an entry's cells are on (created by RunSheet before anything calculates).
Sheet& SheetOf(ExcelHost& host, const SheetEntry& entry) {
    Sheet* sheet = entry.sheet.empty() ? nullptr : host.FindSheet(entry.sheet);
    return sheet != nullptr ? *sheet : host.FirstSheet();
}

// "B2" on the first sheet, "Sheet2!B2" on another: the name a sheet file gives the cell.
std::string QualifiedName(const SheetEntry& entry, const std::string& cell) {
    return entry.sheet.empty() ? cell : entry.sheet + "!" + cell;
}

// Runs a formula of the sheet on a calculation thread when it is thread-safe, else here on the main thread.
CellCalculation Calculate(ExcelHost& host, Sheet& sheet, const Expr& formula, const Area& caller) {
    auto run = [&] {
        SheetScope scope(sheet);
        return CalculateCell(host, formula, caller);
    };
    if (!IsThreadSafeFormula(host, formula)) return run();
    CellCalculation result;
    host.Pool().Submit([&] { result = run(); }).get();
    return result;
}

// What an entry's cells show: a single-cell formula its result's first value, an array formula the
// result spread over its range.
std::vector<Value> CellValues(const SheetEntry& entry, const Value& result) {
    if (entry.isArrayFormula) return SpreadOverRange(result, entry.range.Rows(), entry.range.Cols());
    return {result.kind == ValueKind::Array && !result.cells.empty() ? result.cells.front() : result};
}

std::string CellContent(const Cell& cell) {
    return cell.formulaText.empty() ? FormatLiteral(cell.value) : cell.formulaText;
}

// Calculates the formulas - in order, except that a formula needing a formula cell not calculated yet is
// calculated again after that cell - and prints "CELL<TAB>result" for each of their cells in order.
void CalculateAndPrint(ExcelHost& host, const std::vector<const SheetEntry*>& formulas, std::ostream& out,
                       std::ostream& diagnostics) {
    // Which formula fills each cell of each sheet.
    std::map<std::tuple<const Sheet*, int, int>, std::size_t> formulaOfCell;
    for (std::size_t i = 0; i < formulas.size(); ++i) {
        const Area& a = formulas[i]->range;
        const Sheet* on = &SheetOf(host, *formulas[i]);
        for (int r = a.rowFirst; r <= a.rowLast; ++r) {
            for (int c = a.colFirst; c <= a.colLast; ++c) formulaOfCell[{on, r, c}] = i;
        }
    }
    std::vector<Value> results(formulas.size());
    auto store = [&](std::size_t i, Value result) {
        const SheetEntry& entry = *formulas[i];
        Sheet& sheet = SheetOf(host, entry);
        const std::vector<Value> cells = CellValues(entry, result);
        for (int r = 0; r < entry.range.Rows(); ++r) {
            for (int c = 0; c < entry.range.Cols(); ++c) {
                const std::size_t at = static_cast<std::size_t>(r) * entry.range.Cols() + c;
                if (at < cells.size()) sheet.SetResult(entry.range.rowFirst + r, entry.range.colFirst + c, cells[at]);
            }
        }
        results[i] = std::move(result);
    };
    std::vector<std::size_t> circular;
    CalculateInOrder(
        formulas.size(),
        [&](std::size_t i) {
            CalculationAttempt attempt;
            if (!formulas[i]->formula) {  // a formula a command wrote that the host cannot read
                store(i, Value::Error(xl::xlerrName));
                attempt.done = true;
                return attempt;
            }
            Sheet& sheet = SheetOf(host, *formulas[i]);
            CellCalculation calculation = Calculate(host, sheet, *formulas[i]->formula, formulas[i]->range);
            if (!calculation.Waiting()) {
                store(i, std::move(calculation.value));
                attempt.done = true;
                return attempt;
            }
            for (const auto& [row, col] : calculation.waitingOn) {
                auto it = formulaOfCell.find({&sheet, row, col});
                if (it != formulaOfCell.end()) attempt.waitingOn.push_back(it->second);
            }
            return attempt;
        },
        [&](std::size_t i) {
            store(i, Value::Error(xl::xlerrNA));
            circular.push_back(i);
        });

    // Printed in file order whatever the order of calculation.
    for (std::size_t i = 0; i < formulas.size(); ++i) {
        const SheetEntry& entry = *formulas[i];
        const Area& a = entry.range;
        if (!entry.isArrayFormula) {
            out << QualifiedName(entry, CellName(a.rowFirst, a.colFirst)) << '\t' << FormatLiteral(results[i]) << '\n';
            continue;
        }
        const std::vector<Value> cells = CellValues(entry, results[i]);
        for (int r = 0; r < a.Rows(); ++r) {
            for (int c = 0; c < a.Cols(); ++c) {
                out << QualifiedName(entry, CellName(a.rowFirst + r, a.colFirst + c)) << '\t'
                    << FormatLiteral(cells[static_cast<std::size_t>(r) * a.Cols() + c]) << '\n';
            }
        }
    }
    if (!circular.empty()) {
        diagnostics << "xlhost: note: circular reference, shown as #N/A:";
        for (std::size_t i : circular) diagnostics << ' ' << QualifiedName(*formulas[i], AreaName(formulas[i]->range));
        diagnostics << '\n';
    }
}

}  // namespace

void RunEval(ExcelHost& host, const std::vector<Expr>& formulas, std::ostream& out) {
    std::vector<Value> results(formulas.size());
    std::vector<std::future<void>> pending;
    // Waits for every pending formula before passing on a failure, so none outlives `results`.
    auto finishPending = [&pending] {
        std::exception_ptr failure;
        for (auto& f : pending) {
            try {
                f.get();
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
        pending.clear();
        if (failure) std::rethrow_exception(failure);
    };
    for (std::size_t i = 0; i < formulas.size(); ++i) {
        const Expr& formula = formulas[i];
        if (IsThreadSafeFormula(host, formula)) {
            pending.push_back(host.Pool().Submit(
                [&host, &formula, &result = results[i]] { result = ResolveResult(host, EvaluateFormula(host, formula, kA1)); }));
        } else {
            finishPending();
            results[i] = ResolveResult(host, EvaluateFormula(host, formula, kA1));
        }
    }
    finishPending();
    for (const Value& result : results) out << FormatLiteral(result) << '\n';
}

bool RunSheet(ExcelHost& host, const std::vector<SheetEntry>& entries, const std::optional<Area>& selection,
              const std::optional<std::string>& command, std::ostream& out, std::ostream& diagnostics,
              std::string& error) {
    for (const SheetEntry& entry : entries) {
        if (!entry.sheet.empty()) host.FindSheet(entry.sheet, true);
    }
    Sheet& first = host.FirstSheet();
    for (const SheetEntry& entry : entries) {
        Sheet& sheet = SheetOf(host, entry);
        const Area& a = entry.range;
        if (entry.formulaText.empty()) {
            sheet.SetConstant(a.rowFirst, a.colFirst, entry.constant);
            continue;
        }
        for (int r = a.rowFirst; r <= a.rowLast; ++r) {
            for (int c = a.colFirst; c <= a.colLast; ++c) {
                sheet.SetFormula(r, c, entry.formulaText, entry.formula,
                                 entry.isArrayFormula ? std::optional<Area>(a) : std::nullopt, a.rowFirst, a.colFirst);
            }
        }
    }
    std::vector<const SheetEntry*> formulas;
    for (const SheetEntry& entry : entries) {
        if (!entry.formulaText.empty()) formulas.push_back(&entry);
    }
    CalculateAndPrint(host, formulas, out, diagnostics);
    // Commands work on the active sheet, the first.
    Sheet& sheet = first;
    if (selection) sheet.Select(*selection);
    if (!command) return true;

    auto entry = host.GetRegistrations().FindByName(*command);
    if (!entry || !entry->IsCommand()) {
        error = "no command named " + *command + " is registered";
        return false;
    }
    {
        CallerScope scope(CallerKind::Command);
        CallRegisteredFunction(host, *entry, {});
    }
    // What the command wrote, as a sheet file would hold it; then the formulas among it, calculated.
    std::vector<SheetEntry> written;
    std::set<std::pair<int, int>> covered;
    for (const auto& [row, col] : sheet.WrittenCells()) {
        auto cell = sheet.GetCell(row, col);
        out << CellName(row, col) << ": " << (cell ? CellContent(*cell) : std::string()) << '\n';
        if (!cell || cell->formulaText.empty() || covered.contains({row, col})) continue;
        SheetEntry entry;
        entry.range = cell->arrayRange.value_or(Area{row, row, col, col});
        entry.isArrayFormula = cell->arrayRange.has_value();
        entry.formulaText = cell->formulaText;
        entry.formula = cell->formula;
        for (int r = entry.range.rowFirst; r <= entry.range.rowLast; ++r) {
            for (int c = entry.range.colFirst; c <= entry.range.colLast; ++c) covered.insert({r, c});
        }
        written.push_back(std::move(entry));
    }
    std::vector<const SheetEntry*> writtenFormulas;
    for (const SheetEntry& entry : written) writtenFormulas.push_back(&entry);
    CalculateAndPrint(host, writtenFormulas, out, diagnostics);
    return true;
}

void RunRegistrations(ExcelHost& host, std::ostream& out) {
    for (const std::string& line : host.GetRegistrations().DescribeCalls()) out << line << '\n';
    for (const std::string& line : host.Menus().Describe()) out << line << '\n';
}

}  // namespace xlhost
