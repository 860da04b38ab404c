#include "tools/xlhost/cell_ref.h"

#include <algorithm>

namespace xlhost {

Area RangeAddress::ToArea() const {
    return Area{std::min(first.row, last.row), std::max(first.row, last.row), std::min(first.col, last.col),
                std::max(first.col, last.col)};
}

std::optional<CellAddress> ParseCellAddress(std::string_view text) {
    CellAddress address;
    std::size_t i = 0;
    if (i < text.size() && text[i] == '$') {
        address.colAbsolute = true;
        ++i;
    }
    long col = 0;
    std::size_t letters = 0;
    while (i < text.size() && ((text[i] >= 'A' && text[i] <= 'Z') || (text[i] >= 'a' && text[i] <= 'z'))) {
        const char c = static_cast<char>(text[i] & ~0x20);
        col = col * 26 + (c - 'A' + 1);
        if (++letters > 3) return std::nullopt;
        ++i;
    }
    if (letters == 0 || col > kMaxCols) return std::nullopt;
    if (i < text.size() && text[i] == '$') {
        address.rowAbsolute = true;
        ++i;
    }
    long row = 0;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        row = row * 10 + (text[i] - '0');
        if (++digits > 7) return std::nullopt;
        ++i;
    }
    if (digits == 0 || i != text.size() || row < 1 || row > kMaxRows) return std::nullopt;
    address.row = static_cast<int>(row - 1);
    address.col = static_cast<int>(col - 1);
    return address;
}

std::optional<RangeAddress> ParseRangeAddress(std::string_view text) {
    RangeAddress range;
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        auto cell = ParseCellAddress(text);
        if (!cell) return std::nullopt;
        range.first = range.last = *cell;
        return range;
    }
    auto first = ParseCellAddress(text.substr(0, colon));
    auto last = ParseCellAddress(text.substr(colon + 1));
    if (!first || !last) return std::nullopt;
    range.first = *first;
    range.last = *last;
    range.isRange = true;
    return range;
}

std::string ColumnName(int col) {
    std::string name;
    for (int n = col + 1; n > 0; n = (n - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    return name;
}

std::string CellName(int row, int col) { return ColumnName(col) + std::to_string(row + 1); }

std::string AreaName(const Area& area) {
    std::string name = CellName(area.rowFirst, area.colFirst);
    if (!area.IsSingleCell()) name.append(":").append(CellName(area.rowLast, area.colLast));
    return name;
}

std::string R1C1Name(const CellAddress& address, int fromRow, int fromCol) {
    auto part = [](char letter, bool absolute, int value, int from) {
        std::string text(1, letter);
        if (absolute) return text.append(std::to_string(value + 1));
        if (value != from) text.append("[").append(std::to_string(value - from)).append("]");
        return text;
    };
    return part('R', address.rowAbsolute, address.row, fromRow).append(part('C', address.colAbsolute, address.col, fromCol));
}

}  // namespace xlhost
