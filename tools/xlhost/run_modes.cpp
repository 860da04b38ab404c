#include "tools/xlhost/run_modes.h"

#include <exception>
#include <future>

#include "tools/xlhost/coerce.h"
#include "tools/xlhost/evaluator.h"
#include "tools/xlhost/function_call.h"
#include "tools/xlhost/literal.h"

namespace xlhost {
namespace {

constexpr Area kA1{0, 0, 0, 0};

// Runs a formula on a calculation thread when it is thread-safe, else here on the main thread.
Value Calculate(ExcelHost& host, const Expr& formula, const Area& caller) {
    auto run = [&] { return ResolveResult(host, EvaluateFormula(host, formula, caller)); };
    if (!IsThreadSafeFormula(host, formula)) return run();
    Value result;
    host.Pool().Submit([&] { result = run(); }).get();
    return result;
}

std::string CellContent(const Cell& cell) {
    return cell.formulaText.empty() ? FormatLiteral(cell.value) : cell.formulaText;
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
              const std::optional<std::string>& command, std::ostream& out, std::string& error) {
    Sheet& sheet = host.GetSheet();
    for (const SheetEntry& entry : entries) {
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
    for (const SheetEntry& entry : entries) {
        if (entry.formulaText.empty()) continue;
        const Area& a = entry.range;
        const Value result = Calculate(host, *entry.formula, a);
        if (!entry.isArrayFormula) {
            sheet.SetResult(a.rowFirst, a.colFirst, result.kind == ValueKind::Array && !result.cells.empty() ? result.cells.front() : result);
            out << CellName(a.rowFirst, a.colFirst) << '\t' << FormatLiteral(result) << '\n';
            continue;
        }
        const std::vector<Value> cells = SpreadOverRange(result, a.Rows(), a.Cols());
        for (int r = 0; r < a.Rows(); ++r) {
            for (int c = 0; c < a.Cols(); ++c) {
                const Value& v = cells[static_cast<std::size_t>(r) * a.Cols() + c];
                sheet.SetResult(a.rowFirst + r, a.colFirst + c, v);
                out << CellName(a.rowFirst + r, a.colFirst + c) << '\t' << FormatLiteral(v) << '\n';
            }
        }
    }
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
    for (const auto& [row, col] : sheet.WrittenCells()) {
        auto cell = sheet.GetCell(row, col);
        out << CellName(row, col) << '\t' << (cell ? CellContent(*cell) : std::string()) << '\n';
    }
    return true;
}

void RunRegistrations(ExcelHost& host, std::ostream& out) {
    for (const std::string& line : host.GetRegistrations().DescribeCalls()) out << line << '\n';
    for (const std::string& line : host.Menus().Describe()) out << line << '\n';
}

}  // namespace xlhost
