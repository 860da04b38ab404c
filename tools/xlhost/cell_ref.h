// Cell and range addresses of the host's one worksheet, in A1 notation ("B2", "$B$2", "A1:C3").
// Rows and columns are counted from 0 inside the host, as in the C API's reference records.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace xlhost {

constexpr int kMaxRows = 1048576;
constexpr int kMaxCols = 16384;

struct CellAddress {
    int row = 0;
    int col = 0;
    bool rowAbsolute = false;
    bool colAbsolute = false;
};

// A rectangle of cells; first is the top-left corner, last the bottom-right.
struct Area {
    int rowFirst = 0;
    int rowLast = 0;
    int colFirst = 0;
    int colLast = 0;

    int Rows() const { return rowLast - rowFirst + 1; }
    int Cols() const { return colLast - colFirst + 1; }
    bool IsSingleCell() const { return rowFirst == rowLast && colFirst == colLast; }
    bool operator==(const Area&) const = default;
};

struct RangeAddress {
    CellAddress first;
    CellAddress last;
    bool isRange = false;  // written with a colon

    Area ToArea() const;
};

// Parses "A1" or "$XFD$1048576"; nothing when the text is not exactly one cell address.
std::optional<CellAddress> ParseCellAddress(std::string_view text);
// Parses a cell or "first:last" range; the corners are put in order.
std::optional<RangeAddress> ParseRangeAddress(std::string_view text);

std::string ColumnName(int col);
// "B2" (no dollar signs).
std::string CellName(int row, int col);
// "B2" for one cell, "A1:C3" otherwise.
std::string AreaName(const Area& area);

// R1C1 form of one address seen from the cell (row, col): "R2C2" absolute, "R[1]C[-1]" relative, "RC" same cell.
std::string R1C1Name(const CellAddress& address, int fromRow, int fromCol);

}  // namespace xlhost
