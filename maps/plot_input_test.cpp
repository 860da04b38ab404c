/*
 * Tests ReadSelection against an in-memory cell grid, covering one cell, two columns, five
 * columns, and the demo's shop sheet read from a text file. Each PlotMap gets a decoder whose name
 * look-up always fails, so only text written as coordinates can decode and no geocoder files are
 * needed. The last test also reads the demo script to check that the selection it plots has the
 * shape the test assumes.
 */
#include "maps/plot_input.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "maps/plot_map.h"

namespace maps {
namespace {

using Cell = std::variant<std::monostate, std::string, double>;

// Each cell is empty, text or a number. Text turns a number into its whole-number string, so a
// numeric cell reads as both text and number, while Number answers only for numeric cells. Columns
// counts the first row only.
class FakeGrid : public CellGrid {
public:
    explicit FakeGrid(std::vector<std::vector<Cell>> cells) : cells_(std::move(cells)) {}
    int Rows() const override { return static_cast<int>(cells_.size()); }
    int Columns() const override { return cells_.empty() ? 0 : static_cast<int>(cells_[0].size()); }
    std::optional<std::string> Text(int r, int c) override {
        const Cell& cell = cells_[r][c];
        if (auto s = std::get_if<std::string>(&cell)) return *s;
        if (auto d = std::get_if<double>(&cell)) return std::to_string(static_cast<long long>(*d));
        return std::nullopt;
    }
    std::optional<double> Number(int r, int c) override {
        if (auto d = std::get_if<double>(&cells_[r][c])) return *d;
        return std::nullopt;
    }

private:
    std::vector<std::vector<Cell>> cells_;
};

PlaceDecoder NoGeocoder() {
    PlaceDecoder d;
    // A look-up that always fails, so Decode ends after the coordinate parse and the test never
    // reaches the geocoder.
    d.lookUp = [](std::string_view, const std::string&, double&, double&) { return false; };
    return d;
}

// Linear search by exact text; returns the first match, or null when no point matches.
const MapPoint* Find(const PlotMap& map, const std::string& text) {
    for (const MapPoint* p : map.Points()) {
        if (p->text == text) return p;
    }
    return nullptr;
}

TEST(PlotInput, OneCellIsOnePoint) {
    PlotMap map(MapEnvironment{}, NoGeocoder());
    FakeGrid grid({{std::string("176.1E,37.41S")}});
    EXPECT_EQ(ReadSelection(grid, map), SelectionForm::OneRow);
    ASSERT_EQ(map.Points().size(), 1u);
    // FinishDecoding marks all rows as given and waits up to 5000 ms for the worker to end;
    // "37.41S" gives a negative latitude.
    EXPECT_TRUE(map.FinishDecoding(5000));
    EXPECT_DOUBLE_EQ(map.Points()[0]->latitude, -37.41);
}

TEST(PlotInput, TwoColumnsKeepTextAndWeightsAligned) {
    PlotMap map(MapEnvironment{}, NoGeocoder());
    // The second row has no text, so its 7.0 is dropped; the third row's "x" weight becomes 1, and
    // 5.9 truncates to 5.
    FakeGrid grid({{std::string("a"), 5.9}, {std::monostate{}, 7.0}, {std::string("b"), std::string("x")}});
    EXPECT_EQ(ReadSelection(grid, map), SelectionForm::Columns);
    ASSERT_EQ(map.InputColumns().size(), 2u);
    EXPECT_EQ(map.InputColumns()[0].texts, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(map.InputColumns()[1].kind, 1);
    EXPECT_EQ(map.InputColumns()[1].numbers, (std::vector<std::int32_t>{5, 1}));
    // PreparePlot is the step that turns the address column into points; ReadSelection alone adds
    // none for two columns.
    map.PreparePlot();
    // The points come from the address column with request weight 1.
    ASSERT_EQ(map.Points().size(), 2u);
    for (const MapPoint* p : map.Points()) EXPECT_EQ(p->requestWeight, 1);
}

TEST(PlotInput, FiveColumns) {
    PlotMap map(MapEnvironment{}, NoGeocoder());
    FakeGrid grid({
        {std::string("p1"), 3.7, std::string("Purple"), 0.0, std::string("  RED STAR ")},
        {std::string("p2"), std::string("n/a"), std::string("255,128"), -1.0, std::string("")},
        {std::string("p3"), 2.0, std::string("255"), std::string("12 km"), std::string("hexagon")},
        {std::monostate{}, 2.0, std::string("red"), 1.0, std::string("dot")},
    });
    // Row by row: "Purple" gives 0x800080 and "  RED STAR " gives style 4 despite spaces and case;
    // "n/a" gives weight 1 and "255,128" gives 0x0080FF; "255" gives no colour, "12 km" radius 12
    // and "hexagon" no style. The row without text adds no point.
    ReadSelection(grid, map);
    ASSERT_EQ(map.Points().size(), 3u);
    const MapPoint* p1 = Find(map, "p1");
    EXPECT_EQ(p1->requestWeight, 3);
    EXPECT_TRUE(p1->hasColour);
    EXPECT_EQ(p1->colour, 0x800080u);
    EXPECT_EQ(p1->catchmentRadius, -1);
    EXPECT_EQ(p1->pointStyle, 4);
    const MapPoint* p2 = Find(map, "p2");
    EXPECT_EQ(p2->requestWeight, 1);
    EXPECT_EQ(p2->colour, 0x0080FFu);
    EXPECT_EQ(p2->catchmentRadius, 0);
    EXPECT_EQ(p2->pointStyle, -1);
    const MapPoint* p3 = Find(map, "p3");
    EXPECT_FALSE(p3->hasColour);
    EXPECT_EQ(p3->catchmentRadius, 12);
    EXPECT_EQ(p3->pointStyle, -1);
}

// A sheet file of the test host: lines "A1: \"text\"" and "B1: 620"; "#" starts a comment line.
std::vector<std::vector<Cell>> ReadSheet(const std::string& file, int columns) {
    std::ifstream in(file);
    std::vector<std::vector<Cell>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line.size() < 4) continue;
        const std::size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        const int column = line[0] - 'A';
        const int row = std::stoi(line.substr(1, colon - 1)) - 1;
        if (column < 0 || column >= columns || row < 0) continue;
        if (static_cast<int>(rows.size()) <= row) rows.resize(row + 1, std::vector<Cell>(columns));
        const std::string value = line.substr(colon + 2);
        if (!value.empty() && value.front() == '"') rows[row][column] = value.substr(1, value.size() - 2);
        else rows[row][column] = std::stod(value);
    }
    return rows;
}

TEST(PlotInput, DemoShopsAreWeighedByFloorArea) {
    // The demo plots A1:C16 of its shop sheet: town, floor area, street.
    std::ifstream script(VELTRANA_TOOLS_DIR "/demo.sh");
    const std::string demo((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
    EXPECT_NE(demo.find("demo/shops.sheet \\\n  --select A1:C16 --command BWLVT_PlotMap"), std::string::npos);
    // A two-column selection would only make input columns, giving no points before PreparePlot.
    EXPECT_EQ(demo.find("--select A1:B16"), std::string::npos);

    FakeGrid grid(ReadSheet(VELTRANA_DEMO_DIR "/shops.sheet", 3));
    ASSERT_EQ(grid.Rows(), 16);
    PlotMap map(MapEnvironment{}, NoGeocoder());
    EXPECT_EQ(ReadSelection(grid, map), SelectionForm::Columns);
    const auto points = map.Points();
    ASSERT_EQ(points.size(), 16u);
    for (int r = 0; r < 16; ++r) {
        const MapPoint* p = points[static_cast<std::size_t>(15 - r)];  // newest first
        EXPECT_EQ(p->text, *grid.Text(r, 0));
        // The request weight is the floor area truncated toward zero.
        EXPECT_EQ(p->requestWeight, static_cast<std::int32_t>(*grid.Number(r, 1))) << p->text;
        EXPECT_GE(p->requestWeight, 400) << p->text;  // square metres, not the default weight 1
        EXPECT_FALSE(p->hasColour) << p->text;         // the street is a label, not a colour
    }
}

}  // namespace
}  // namespace maps
