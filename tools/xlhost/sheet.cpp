#include "tools/xlhost/sheet.h"

#include <algorithm>
#include <mutex>

#include "tools/xlhost/xloper_convert.h"
#include "xl/xl_api.h"

namespace xlhost {

Sheet::Sheet() = default;
Sheet::Sheet(std::uintptr_t id, std::string name) : id_(id), name_(std::move(name)) {}

std::optional<Cell> Sheet::GetCell(int row, int col) const {
    std::shared_lock lock(mutex_);
    auto it = cells_.find({row, col});
    if (it == cells_.end()) return std::nullopt;
    return it->second;
}

Value Sheet::GetValue(int row, int col) const {
    std::shared_lock lock(mutex_);
    auto it = cells_.find({row, col});
    return it == cells_.end() ? Value::Nil() : it->second.value;
}

void Sheet::SetConstant(int row, int col, Value value) {
    std::unique_lock lock(mutex_);
    if (value.kind == ValueKind::Nil) {
        cells_.erase({row, col});
        return;
    }
    Cell cell;
    cell.value = std::move(value);
    cells_[{row, col}] = std::move(cell);
}

void Sheet::SetFormula(int row, int col, std::string text, std::shared_ptr<const Expr> formula,
                       std::optional<Area> arrayRange, int anchorRow, int anchorCol) {
    std::unique_lock lock(mutex_);
    Cell cell;
    cell.formulaText = std::move(text);
    cell.formula = std::move(formula);
    cell.arrayRange = arrayRange;
    cell.anchorRow = anchorRow < 0 ? row : anchorRow;
    cell.anchorCol = anchorCol < 0 ? col : anchorCol;
    cell.uncalculated = true;
    cells_[{row, col}] = std::move(cell);
}

void Sheet::SetResult(int row, int col, Value value) {
    std::unique_lock lock(mutex_);
    Cell& cell = cells_[{row, col}];
    cell.value = std::move(value);
    cell.uncalculated = false;
}

std::vector<std::pair<int, int>> Sheet::UncalculatedCells(const Area& area) const {
    std::vector<std::pair<int, int>> found;
    std::shared_lock lock(mutex_);
    // Walk the rows of the area that hold cells at all; a whole-column area stays cheap.
    auto it = cells_.lower_bound({area.rowFirst, area.colFirst});
    while (it != cells_.end() && it->first.first <= area.rowLast) {
        const auto [row, col] = it->first;
        if (col < area.colFirst) {
            it = cells_.lower_bound({row, area.colFirst});
        } else if (col > area.colLast) {
            it = cells_.lower_bound({row + 1, area.colFirst});
        } else {
            if (it->second.uncalculated) found.emplace_back(row, col);
            ++it;
        }
    }
    return found;
}

Value Sheet::Resolve(const Value& reference) const {
    if (reference.kind != ValueKind::Reference) return reference;
    if (!IsThisSheet(reference.sheetId) || reference.areas.size() != 1) return Value::Error(xl::xlerrRef);
    const Area& area = reference.areas.front();
    if (area.IsSingleCell()) return GetValue(area.rowFirst, area.colFirst);
    const std::size_t count = static_cast<std::size_t>(area.Rows()) * static_cast<std::size_t>(area.Cols());
    if (count > kMaxArrayCells) return Value::Error(xl::xlerrValue);
    std::vector<Value> values;
    values.reserve(count);
    std::shared_lock lock(mutex_);
    for (int r = area.rowFirst; r <= area.rowLast; ++r) {
        for (int c = area.colFirst; c <= area.colLast; ++c) {
            auto it = cells_.find({r, c});
            values.push_back(it == cells_.end() ? Value::Nil() : it->second.value);
        }
    }
    return Value::Array(area.Rows(), area.Cols(), std::move(values));
}

Area Sheet::Selection() const {
    std::shared_lock lock(mutex_);
    return selection_;
}

std::pair<int, int> Sheet::ActiveCell() const {
    std::shared_lock lock(mutex_);
    return {selection_.rowFirst, selection_.colFirst};
}

void Sheet::Select(const Area& selection) {
    std::unique_lock lock(mutex_);
    selection_ = selection;
}

void Sheet::RecordWrite(int row, int col) {
    std::unique_lock lock(mutex_);
    if (std::find(written_.begin(), written_.end(), std::make_pair(row, col)) == written_.end()) {
        written_.emplace_back(row, col);
    }
}

std::vector<std::pair<int, int>> Sheet::WrittenCells() const {
    std::shared_lock lock(mutex_);
    return written_;
}

}  // namespace xlhost
