// Reading the selected cells into map points: one cell, one column, two columns (places and weights),
// or three and more (place, weight, colour, catchment radius, point style).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace maps {

class PlotMap;

// The selected cells as the plot reads them.
class CellGrid {
public:
    virtual ~CellGrid() = default;
    virtual int Rows() const = 0;
    virtual int Columns() const = 0;
    // The cell converted to text; none when it does not convert.
    virtual std::optional<std::string> Text(int row, int column) = 0;
    // The cell's value when it is a number.
    virtual std::optional<double> Number(int row, int column) = 0;
};

enum class SelectionForm { Empty, OneRow, Columns };

// Adds the selection's points (or input columns) to map. Returns OneRow when the window is to be shown
// without the preparation step, Columns when PreparePlot is to run.
SelectionForm ReadSelection(CellGrid& cells, PlotMap& map);

// A number truncated toward zero, held inside the 32-bit range.
std::int32_t TruncateWeight(double value);

}  // namespace maps
