/*
 * Builds the array function's result in a fixed area of preallocated cell and text buffers, and
 * returns XLOPERs that point into those buffers. A result therefore stays valid only until the
 * next Start or Text on the same area. Build takes the definition's array handler first, then the
 * filter, then the bucket. A 1 x 1 caller gets the count text instead, and CallerSize supplies
 * that size.
 */
#include "chips/chip_array.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "buckets/bucket_filter.h"
#include "buckets/generic_bucket.h"
#include "buckets/meta.h"
#include "chips/chip.h"
#include "chips/chip_definition.h"
#include "chips/chip_query.h"
#include "chips/legacy_value.h"
#include "xl/error_values.h"
#include "xl/excel_call.h"

namespace chips {

ChipArrayArea::ChipArrayArea() : cells_(kCells), text_(kTextBytes) {}

void ChipArrayArea::Start(int columns) {
    columns_ = std::max(columns, 0);
    rows_ = 0;
    usedCells_ = 0;
    usedText_ = 0;
}

// Writes a length byte and then at most kMaxLegacyText characters, with no terminator. It makes no
// bound check of its own: AddRow reserves the room first by its size check, and Text writes into
// an area it has just emptied.
char* ChipArrayArea::StoreText(std::string_view text) {
    const std::size_t n = std::min(text.size(), kMaxLegacyText);
    char* slot = text_.data() + usedText_;
    slot[0] = static_cast<char>(static_cast<unsigned char>(n));
    if (n > 0) std::memcpy(slot + 1, text.data(), n);
    usedText_ += n + 1;
    return slot;
}

bool ChipArrayArea::AddRow(const std::vector<base::FieldValue>& row) {
    // The row must match the width given to Start; after Text the width is 0, so every row is
    // refused.
    if (columns_ <= 0 || static_cast<int>(row.size()) != columns_) return false;
    std::vector<LegacyCell> cells;
    cells.reserve(row.size());
    std::size_t textBytes = 0;
    for (const base::FieldValue& v : row) {
        cells.push_back(ToLegacyCell(v));
        // Counts the whole text plus its length byte, while StoreText writes at most
        // kMaxLegacyText of it, so this never counts less than is written.
        if (!cells.back().isNumber) textBytes += cells.back().text.size() + 1;
    }
    // Both limits are checked on the whole converted row before any cell is written, so a refused
    // row leaves the area unchanged. Example: with 7 columns, 857 rows use 5999 cells, and 5999 +
    // 7 > 6000 refuses row 858.
    if (usedCells_ + cells.size() > kCells || usedText_ + textBytes > kTextBytes) return false;
    for (const LegacyCell& c : cells) {
        xl::XLOPER& cell = cells_[usedCells_++];
        cell = xl::XLOPER{};
        if (c.isNumber) {
            cell.xltype = xl::xltypeNum;
            cell.val.num = c.number;
        } else {
            cell.xltype = xl::xltypeStr;
            cell.val.str = StoreText(c.text);
        }
    }
    ++rows_;
    return true;
}

xl::XLOPER* ChipArrayArea::Finish() {
    if (rows_ == 0) return xl::StaticError(xl::xlerrValue);
    result_ = xl::XLOPER{};
    result_.xltype = xl::xltypeMulti;
    result_.val.array.lparray = cells_.data();
    // There are at most 6000 rows, and once a row is in, columns is at most 6000 too, so both fit
    // the WORD casts.
    result_.val.array.rows = static_cast<xl::WORD>(rows_);
    result_.val.array.columns = static_cast<xl::WORD>(columns_);
    return &result_;
}

xl::XLOPER* ChipArrayArea::Text(std::string_view text) {
    // Start(0) empties both buffers, so this text lands at offset 0 and always fits.
    Start(0);
    result_ = xl::XLOPER{};
    result_.xltype = xl::xltypeStr;
    result_.val.str = StoreText(text);
    return &result_;
}

std::string SetCountText(long count, std::string_view displayName) {
    const std::string name = displayName.empty() ? std::string("Unknown") : std::string(displayName);
    if (count == 0) return "0 " + name + " [Set]";
    if (count == 1) return "1 " + name + " [Set]";
    char number[32];
    std::snprintf(number, sizeof number, "%ld", count);
    return std::string(number) + " " + name + " [Set]";
}

std::vector<std::string> SplitOutputFields(std::string_view outputFields) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // The <= visits a final empty piece, so empty input or a trailing separator ends cleanly and
    // the empty piece is dropped. Only leading white space goes: " a ,\tb;c" gives "a ", "b" and
    // "c".
    while (start <= outputFields.size()) {
        std::size_t end = outputFields.find_first_of(",;", start);
        if (end == std::string_view::npos) end = outputFields.size();
        std::string_view piece = outputFields.substr(start, end - start);
        while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t' || piece.front() == '\r' ||
                                  piece.front() == '\n'))
            piece.remove_prefix(1);
        if (!piece.empty()) out.emplace_back(piece);
        start = end + 1;
    }
    return out;
}

void CallerSize(int& rows, int& columns) {
    rows = columns = 1;
    xl::XLOPER caller{};
    if (xl::XlCall4(xl::xlfCaller, &caller, {}) != xl::xlretSuccess) return;
    const xl::DWORD type = xl::BaseType(caller.xltype);
    const xl::XLREF* ref = nullptr;
    if (type == xl::xltypeSRef) ref = &caller.val.sref.ref;
    if (type == xl::xltypeRef && caller.val.mref.lpmref != nullptr && caller.val.mref.lpmref->count >= 1)
        ref = &caller.val.mref.lpmref->reftbl[0];
    if (ref != nullptr && ref->rwLast >= ref->rwFirst && ref->colLast >= ref->colFirst) {
        // XLREF bounds are zero-based and inclusive: A1:C5 has rwFirst 0, rwLast 4, colFirst 0 and
        // colLast 2, which gives 5 rows and 3 columns.
        rows = ref->rwLast - ref->rwFirst + 1;
        columns = ref->colLast - ref->colFirst + 1;
    }
    xl::XlCall4(xl::xlFree, nullptr, {&caller});
}

xl::XLOPER* ChipArrayBuilder::Build(Chip& chip, std::string_view outputFields, int callerRows, int callerColumns,
                                    ChipArrayArea& area) {
    // When the handler answers 0, the call falls through to the filter and bucket paths below.
    if (chip.definition_ != nullptr) {
        if (ChipArrayHandler handler = chip.definition_->arrayHandler()) {
            net::KexoLibClient request;
            BuildChipQuery(request, chip.definition_->Name(), outputFields, 0, chip.inputs_, false, {});
            net::KexoLibClient answer;
            if (handler(request, answer, 100) != 0) {
                area.Start(1);
                net::KexoLibClient row;
                for (int n = 0; area.rows() < ChipArrayArea::kMaxRows && answer.FindNested("", n, row, true); ++n) {
                    std::vector<base::FieldValue> cells(1);
                    row.GetValue(100, 0, cells[0]);
                    if (!area.AddRow(cells)) break;
                }
                return area.Finish();
            }
        }
    }
    if (chip.metadata_ == nullptr) return xl::StaticError(xl::xlerrName);

    const long count = chip.filter_ ? chip.filter_->FilterCount() : chip.bucket_ ? chip.bucket_->GetCount() : 0;
    // A single-cell caller gets the count text rather than values; for example, 42 and "Products"
    // give "42 Products [Set]".
    if (callerRows == 1 && callerColumns == 1) return area.Text(SetCountText(count, chip.metadata_->DisplayName()));

    // The row count comes from the caller's range, not from the set's count, clamped to 1..6000;
    // callerColumns counts only in the 1 x 1 test.
    const int rows = std::min(std::max(callerRows, 1), ChipArrayArea::kMaxRows);
    if (chip.filter_) {
        const std::vector<std::string> fields = SplitOutputFields(outputFields);
        if (fields.empty()) return xl::StaticError(xl::xlerrValue);
        area.Start(static_cast<int>(fields.size()));
        std::vector<base::FieldValue> cells(fields.size());
        for (int r = 0; r < rows; ++r) {
            for (std::size_t c = 0; c < fields.size(); ++c) {
                // A missing value, including one past the filter's end, becomes empty text, so
                // every row keeps its full width.
                if (!chip.filter_->FilterGetValue(fields[c], r, cells[c])) cells[c] = base::FieldValue::FromBytes("");
            }
            if (!area.AddRow(cells)) break;
        }
        return area.Finish();
    }
    if (chip.bucket_ != nullptr) {
        area.Start(1);
        std::vector<base::FieldValue> cells(1);
        for (int r = 0; r < rows; ++r) {
            // The whole outputFields string is used here as one field name, without splitting.
            if (!chip.bucket_->GetValue(outputFields, r, cells[0])) cells[0] = base::FieldValue::FromBytes("");
            if (!area.AddRow(cells)) break;
        }
        return area.Finish();
    }
    return xl::StaticError(xl::xlerrName);
}

}  // namespace chips
