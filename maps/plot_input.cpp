/*
 * Turns a selected cell grid into PlotMap input according to the selection's shape. A single row
 * becomes one point at once. One or two columns become input data sets that PreparePlot later
 * turns into points. Three or more columns become points directly, with weight, colour, catchment
 * radius and style read per row. TruncateWeight holds cell numbers inside the 32-bit weight range.
 */
#include "maps/plot_input.h"

#include <cmath>

#include "maps/map_def.h"
#include "maps/plot_map.h"

namespace maps {

std::int32_t TruncateWeight(double value) {
    if (!std::isfinite(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

SelectionForm ReadSelection(CellGrid& cells, PlotMap& map) {
    const int rows = cells.Rows(), columns = cells.Columns();
    if (rows <= 0 || columns <= 0) return SelectionForm::Empty;
    if (rows == 1) {
        // One row: the selection as one text, one point, shown at once.
        if (auto text = cells.Text(0, 0)) map.AddPoint(*text, 1);
        return SelectionForm::OneRow;
    }
    if (columns == 1) {
        DataSet column;
        for (int r = 0; r < rows; ++r) {
            // Cells that do not convert to text are dropped, so the column can be shorter than the
            // selection.
            if (auto text = cells.Text(r, 0)) column.texts.push_back(*text);
        }
        map.AddInputColumn(std::move(column));
        return SelectionForm::Columns;
    }
    if (columns == 2) {
        DataSet address, numbers;
        numbers.kind = 1;
        for (int r = 0; r < rows; ++r) {
            const auto number = cells.Number(r, 1);
            // Rows without text are dropped from both sets, so texts and numbers stay aligned
            // index by index. A weight cell that is not a number gives 1.
            const std::int32_t weight = number ? TruncateWeight(*number) : 1;
            if (auto text = cells.Text(r, 0)) {
                address.texts.push_back(*text);
                numbers.numbers.push_back(weight);
            }
        }
        map.AddInputColumn(std::move(address));
        map.AddInputColumn(std::move(numbers));
        return SelectionForm::Columns;
    }
    for (int r = 0; r < rows; ++r) {
        const auto number = cells.Number(r, 1);
        const std::int32_t weight = number ? TruncateWeight(*number) : 1;
        const auto text = cells.Text(r, 0);
        if (!text) continue;
        std::optional<Colour> colour;
        // Colour text that does not parse leaves colour empty, and the point is added without a
        // colour.
        if (auto colourText = cells.Text(r, 2)) colour = ParseColourText(*colourText);
        MapPoint* point = colour ? map.AddPoint(*text, weight, *colour) : map.AddPoint(*text, weight);
        // AddPoint returns null for empty text, so the row's extra columns are skipped.
        if (point == nullptr) continue;
        if (columns >= 4) {
            std::int32_t radius = 0;
            // A number is truncated, and text gives its leading integer ("12 km" gives 12). As the
            // tests show, CatchmentFromInput then maps 0 to -1 and -1 to 0, while 12 stays 12.
            if (auto n = cells.Number(r, 3)) {
                radius = TruncateWeight(*n);
            } else if (auto t = cells.Text(r, 3); t && !t->empty()) {
                radius = static_cast<std::int32_t>(mapdef_text::LeadingInteger(*t));
            }
            point->catchmentRadius = CatchmentFromInput(radius);
        }
        if (columns >= 5) {
            if (auto t = cells.Text(r, 4)) {
                // Unrecognised style text leaves pointStyle at its existing value.
                if (auto style = StyleFromText(*t)) point->pointStyle = *style;
            }
        }
    }
    return SelectionForm::Columns;
}

}  // namespace maps
