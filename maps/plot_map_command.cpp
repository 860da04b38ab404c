// The "&Plot Map" command: reads the selected cells through Excel, decodes their places, chooses a map
// and shows it. Without a display (always on Linux; on Windows when VELTRANA_NO_DISPLAY is set) the map
// is prepared exactly as the window would prepare it, painted once and saved as PNG to the file named by
// the environment variable VTS_MAP_PNG.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "maps/geo/server_airport_directory.h"
#include "maps/map_exports.h"
#include "maps/map_list.h"
#include "maps/map_server_bridge.h"
#include "maps/plot_input.h"
#include "maps/plot_map.h"
#include "maps/png_export.h"
#include "maps/raster_canvas.h"
#include "net/transport/server_list.h"
#include "ui/dialogs.h"
#include "xl/boundary.h"
#include "xl/excel_call.h"

using namespace xl;

namespace maps {
namespace {

// How long the headless plot waits for the decoding worker before it paints.
constexpr int kHeadlessDecodeWaitMs = 60000;

class ExcelSelection final : public CellGrid {
public:
    ExcelSelection(xl::IDSHEET sheet, xl::XLREF area) : sheet_(sheet), area_(area) {}
    int Rows() const override { return area_.rwLast - area_.rwFirst + 1; }
    int Columns() const override { return area_.colLast - area_.colFirst + 1; }

    std::optional<std::string> Text(int row, int column) override {
        xl::XLMREF mref{};
        xl::XLOPER ref = Cell(row, column, mref);
        xl::XLOPER type{};
        type.xltype = xl::xltypeInt;
        type.val.w = static_cast<short>(xl::xltypeStr);
        xl::XLOPER result{};
        if (XlCall4(xl::xlCoerce, &result, {&ref, &type}) != xl::xlretSuccess) return std::nullopt;
        std::optional<std::string> text;
        if (xl::BaseType(result.xltype) == xl::xltypeStr && result.val.str != nullptr) {
            const auto length = static_cast<unsigned char>(result.val.str[0]);
            text = std::string(result.val.str + 1, length);
        }
        XlCall4(xl::xlFree, nullptr, {&result});
        return text;
    }

    std::optional<double> Number(int row, int column) override {
        xl::XLMREF mref{};
        xl::XLOPER ref = Cell(row, column, mref);
        xl::XLOPER result{};
        if (XlCall4(xl::xlCoerce, &result, {&ref}) != xl::xlretSuccess) return std::nullopt;
        std::optional<double> number;
        if (xl::BaseType(result.xltype) == xl::xltypeNum) number = result.val.num;
        XlCall4(xl::xlFree, nullptr, {&result});
        return number;
    }

private:
    xl::XLOPER Cell(int row, int column, xl::XLMREF& mref) const {
        mref.count = 1;
        mref.reftbl[0].rwFirst = mref.reftbl[0].rwLast = static_cast<xl::WORD>(area_.rwFirst + row);
        mref.reftbl[0].colFirst = mref.reftbl[0].colLast = static_cast<xl::BYTE>(area_.colFirst + column);
        xl::XLOPER ref{};
        ref.xltype = xl::xltypeRef;
        ref.val.mref.lpmref = &mref;
        ref.val.mref.idSheet = sheet_;
        return ref;
    }

    xl::IDSHEET sheet_;
    xl::XLREF area_;
};

bool RunsHeadless() {
#if defined(_WIN32)
    return std::getenv("VELTRANA_NO_DISPLAY") != nullptr;
#else
    return true;
#endif
}

void ShowMapMessage(std::string_view text, std::string_view caption) {
    ui::ShowMessageBox(text, caption, ui::MessageIcon::kNone);
}

MapEnvironment AddinMapEnvironment() {
    MapEnvironment env;
    env.dataFolder = base::App().DataFolder();
    env.debug = base::DeveloperMode();
    // Server-bound definitions, server catalogues and picture downloads come from the server list.
    BindServerList(env);
    return env;
}

int PlotMapCommand() {
    const MapEnvironment env = AddinMapEnvironment();
    PlaceDecoder decoder;
    decoder.placesFile = PlacesCsvPath(env.dataFolder);
    decoder.placeFolder = env.dataFolder;
    // The worker asks the default server for airport codes, as a cell's look-up does.
    decoder.openServer = []() -> std::unique_ptr<geo::AirportDirectory> {
        net::ServersDef* server = net::ServerList::Instance().Default();
        net::KexoLibHost* host = server != nullptr ? server->GetConnection() : nullptr;
        if (host == nullptr) return nullptr;
        return std::make_unique<geo::ServerAirportDirectory>(host);
    };
    PlotMap map(env, decoder, ShowMapMessage);

    SelectionForm form = SelectionForm::Empty;
    xl::XLOPER selection{};
    if (XlCall4(xl::xlfSelection, &selection, {}) == xl::xlretSuccess) {
        std::optional<xl::XLREF> area;
        xl::IDSHEET sheet = 0;
        const auto type = xl::BaseType(selection.xltype);
        if (type == xl::xltypeSRef && selection.val.sref.count == 1) {
            area = selection.val.sref.ref;
        } else if (type == xl::xltypeRef && selection.val.mref.lpmref != nullptr && selection.val.mref.lpmref->count == 1) {
            // Excel names the sheet of the selection; one area reads like a single reference.
            area = selection.val.mref.lpmref->reftbl[0];
            sheet = selection.val.mref.idSheet;
        }
        XlCall4(xl::xlFree, nullptr, {&selection});
        if (area && (area->rwLast < area->rwFirst || area->colLast < area->colFirst)) {
            char text[128];
            std::snprintf(text, sizeof text, "Sref rF=%ld, rL=%ld, cF=%ld, cL=%ld", static_cast<long>(area->rwFirst),
                          static_cast<long>(area->rwLast), static_cast<long>(area->colFirst),
                          static_cast<long>(area->colLast));
            ShowMapMessage(text, "VTSExcel");
        } else if (area) {
            ExcelSelection cells(sheet, *area);
            form = ReadSelection(cells, map);
        }
    }
    if (form == SelectionForm::Columns) map.PreparePlot();

    if (!RunsHeadless()) {
        // The on-screen window joins with the map window; until then the plot is saved like the headless one.
        base::TraceWrite("BWLVT_PlotMap: map window not available, plotting headless\n");
    }
    // Headless, the one paint comes after decoding has finished (a window repaints as points arrive).
    map.FinishDecoding(kHeadlessDecodeWaitMs);
    map.Open();
    RasterCanvas window(map.NaturalWidth(), map.NaturalHeight(), 0xFFFFFF);
    map.Paint(window, Rect{0, 0, window.Width(), window.Height()});
    const char* png = std::getenv("VTS_MAP_PNG");
    if (png != nullptr && *png != '\0' && !SaveMapAsPng(map, png)) {
        base::TraceWritef("BWLVT_PlotMap: could not write %s\n", png);
    }
    return 1;
}

}  // namespace
}  // namespace maps

XLL_EXPORT int XLL_CALL BWLVT_PlotMap() {
    return GuardedCommand("BWLVT_PlotMap", [] { return maps::PlotMapCommand(); });
}
