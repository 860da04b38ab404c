// ChipArray's results: the result area the function owns and reuses on every call, and the builder that
// fills it from a Chip (a built-in array handler, a filtered bucket, a bucket, or the "[Set]" count text).
//
// The area has room for 6000 cells and 1,200,000 bytes of cell text (a text takes its length byte and at
// most 254 characters). Rows are added whole: a row that would pass either limit is left out with every
// row after it, so a result that would not fit returns its leading rows that do, and nothing is ever
// written past the area.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/field_value.h"
#include "xl/xl_api.h"

namespace chips {

class Chip;

class ChipArrayArea {
public:
    static constexpr std::size_t kCells = 6000;
    static constexpr std::size_t kTextBytes = 1200000;
    static constexpr int kMaxRows = 6000;

    ChipArrayArea();

    // Begins a new array of `columns` columns (the previous result is forgotten).
    void Start(int columns);
    // Appends one row (one value per column, converted as old-style values); false, with nothing written,
    // when the row would not fit.
    bool AddRow(const std::vector<base::FieldValue>& row);
    int rows() const { return rows_; }
    // The array of the rows added; #VALUE! when there are none.
    xl::XLOPER* Finish();
    // A single text value held in the area.
    xl::XLOPER* Text(std::string_view text);

    std::size_t usedCells() const { return usedCells_; }
    std::size_t usedTextBytes() const { return usedText_; }

private:
    char* StoreText(std::string_view text);

    std::vector<xl::XLOPER> cells_;
    std::vector<char> text_;
    std::size_t usedCells_ = 0;
    std::size_t usedText_ = 0;
    int columns_ = 0;
    int rows_ = 0;
    xl::XLOPER result_{};
};

// "0 %s [Set]", "1 %s [Set]" or "%ld %s [Set]"; the display name, or "Unknown" when it is empty.
std::string SetCountText(long count, std::string_view displayName);

// Output field names: split at every "," or ";", leading white space dropped, empty pieces dropped.
std::vector<std::string> SplitOutputFields(std::string_view outputFields);

class ChipArrayBuilder {
public:
    // The array result of a prepared chip for a caller range of callerRows x callerColumns cells.
    static xl::XLOPER* Build(Chip& chip, std::string_view outputFields, int callerRows, int callerColumns,
                             ChipArrayArea& area);
};

// Rows and columns of the calling range (1 x 1 when the caller is not a range).
void CallerSize(int& rows, int& columns);

}  // namespace chips
