// Named filters created in cells by "FunctionFilter" (exported as FuncFilter). A filter belongs to the
// cell (sheet id, row, column) whose formula created it; the cell shows its reference text
// "<name> Filter: (XXXXXXXX)", whose hexadecimal identity other functions use to find it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "buckets/calling_cell.h"

namespace buckets {

struct FilterSnapshot {
    std::string name;
    std::optional<std::string> p[4];  // P1 to P4, present up to the last non-empty one (blank ones between)
};

// The filter that reference text names (by the hexadecimal identity after the first "("), copied; none
// for a text without "(", an identity of 0 or one that names no filter.
std::optional<FilterSnapshot> FindFilter(std::string_view referenceText);

// "F,<name>[,P1[,P2[,P3[,P4]]]]\n" for the filter that the text names (every present parameter, blank
// ones too); an empty text otherwise.
std::string FilterLine(std::string_view referenceText);

// The filter of that cell, created (at the head of the list) or given the new name and parameters;
// its identity stays. Parameters are kept in order up to the last non-empty one, blank ones in their
// places, so "Sales","","b" gives the line "F,Sales,,b\n". Returns the reference
// text. The name must not be empty.
std::string SetCellFilter(const CellKey& cell, std::string_view name, const std::array<std::string_view, 4>& params);

// "<name> Filter: (XXXXXXXX)" in at most 254 characters: a long name is shortened, never the identity.
std::string FilterReferenceText(std::string_view name, std::uint32_t identity);

}  // namespace buckets
