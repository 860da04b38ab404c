// The worksheet cell that is calling a function: the caller's sheet id (from its reference; the sheet
// Excel calculates when the reference names none) and its first row and column, as Excel reports them.
// Filters and bucket parameters belong to the cell that made them.
#pragma once

#include <cstdint>

namespace buckets {

struct CellKey {
    std::uintptr_t sheetId = 0;
    int row = -1;     // -1 when the caller is not a cell
    int column = -1;
    bool operator==(const CellKey&) const = default;
};

// Asks Excel (main thread). When the caller names no sheet and the sheet lookup fails the message "Active Sheet lookup failed" is
// shown and the sheet id stays 0; a caller that is not a cell leaves row and column at -1.
CellKey LookUpCallingCell();

}  // namespace buckets
