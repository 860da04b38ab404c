// One worksheet of the host's book ("[Book1]Sheet1" is the first, always the active one): cell
// constants, formulas and their last results, the selection and the active cell. Safe to read from
// several calculation threads while the main thread writes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "tools/xlhost/formula.h"
#include "tools/xlhost/value.h"

namespace xlhost {

struct Cell {
    Value value;                               // the constant, or the formula's last result
    std::string formulaText;                   // non-empty for a formula cell
    std::shared_ptr<const Expr> formula;       // parsed form; null when the text could not be parsed
    std::optional<Area> arrayRange;            // set on every cell of an array formula
    int anchorRow = 0;                         // the cell the formula was entered from (its R1C1 origin)
    int anchorCol = 0;
    bool uncalculated = false;                 // a formula entered but not calculated since
};

class Sheet {
public:
    // The id under which version-12 references name the first sheet (xlSheetId, xltypeRef); the
    // sheets after it count on from there.
    static constexpr std::uintptr_t kSheetId = 0x5EE71;
    static constexpr const char* kSheetName = "[Book1]Sheet1";

    Sheet();  // the first sheet
    Sheet(std::uintptr_t id, std::string name);

    std::uintptr_t Id() const { return id_; }
    const std::string& Name() const { return name_; }  // "[Book1]Sheet2"

    std::optional<Cell> GetCell(int row, int col) const;
    Value GetValue(int row, int col) const;
    void SetConstant(int row, int col, Value value);
    // A formula cell starts uncalculated; SetResult calculates it.
    void SetFormula(int row, int col, std::string text, std::shared_ptr<const Expr> formula,
                    std::optional<Area> arrayRange = std::nullopt, int anchorRow = -1, int anchorCol = -1);
    void SetResult(int row, int col, Value value);
    // The uncalculated formula cells inside `area`, row by row.
    std::vector<std::pair<int, int>> UncalculatedCells(const Area& area) const;

    // The values of a reference: a single cell gives its value, a block an array. A reference to
    // another sheet, or with several areas, gives #REF!.
    Value Resolve(const Value& reference) const;
    bool IsThisSheet(std::uintptr_t sheetId) const { return sheetId == 0 || sheetId == id_; }

    Area Selection() const;
    std::pair<int, int> ActiveCell() const;
    void Select(const Area& selection);  // the active cell becomes its first cell

    // Cells written by commands (FORMULA, xlSet), in the order first written.
    void RecordWrite(int row, int col);
    std::vector<std::pair<int, int>> WrittenCells() const;

private:
    std::uintptr_t id_ = kSheetId;
    std::string name_ = kSheetName;
    mutable std::shared_mutex mutex_;
    std::map<std::pair<int, int>, Cell> cells_;
    Area selection_{};
    std::vector<std::pair<int, int>> written_;
};

}  // namespace xlhost
