// PlotMap: the state and paint of one map window: points and their decoding worker, input columns, the
// current map and its picture, plot settings, catchment circles and overlays. The window shows it on
// screen; without a display it is painted once into a raster canvas and saved as PNG.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/executor.h"
#include "maps/canvas.h"
#include "maps/map_def.h"
#include "maps/map_environment.h"
#include "maps/map_list.h"
#include "maps/map_point.h"
#include "maps/overlay_def.h"
#include "maps/place_decoder.h"
#include "maps/point_plot.h"

namespace maps {

// One input column: kind 0 = address text, 1 = number.
struct DataSet {
    std::int32_t kind = 0;
    std::int32_t addressPart = 0;
    std::vector<std::string> texts;
    std::vector<std::int32_t> numbers;
};

enum WorkerState : std::int32_t { kRowsArriving = 0, kAllRowsGiven = 1, kStopWorker = 2 };

class PlotMap {
public:
    using MessageSink = std::function<void(std::string_view text, std::string_view caption)>;

    PlotMap(MapEnvironment env, PlaceDecoder decoder, MessageSink message = {});
    ~PlotMap();
    PlotMap(const PlotMap&) = delete;
    PlotMap& operator=(const PlotMap&) = delete;

    // Null for empty text. Starts the worker when it is not running.
    MapPoint* AddPoint(std::string_view text, std::int32_t weight);
    MapPoint* AddPoint(std::string_view text, std::int32_t weight, Colour colour);
    void AddInputColumn(DataSet column) { columns_.push_back(std::move(column)); }
    const std::vector<DataSet>& InputColumns() const { return columns_; }

    // Points from the first input column, the short wait for quick decodings, the map chosen by named
    // places, the not-decoded report, grouping.
    void PreparePlot();
    void GroupAndWeigh();
    // Tells the worker that all rows are given and waits (at most timeoutMs) until it has decoded them.
    bool FinishDecoding(int timeoutMs);

    // Rebuilds the map list and loads the current map's picture (the window's opening).
    void Open();
    void SelectMap(std::shared_ptr<MapDef> map);
    const std::shared_ptr<MapDef>& CurrentMap() const { return current_; }
    MapList& Maps() { return maps_; }
    bool HasPicture() const { return background_.has_value(); }
    int NaturalWidth() const { return background_ ? background_->width : 0; }
    int NaturalHeight() const { return background_ ? background_->height : 0; }
    void SetPicture(std::optional<Picture> picture) { background_ = std::move(picture); }

    // Paints the map into client (the window's client rectangle, a printer page or an export bitmap).
    void Paint(Canvas& canvas, const Rect& client);
    // The map area of the last paint and the zoom it used.
    const Rect& MapArea() const { return mapArea_; }
    double LastZoom() const { return lastZoom_; }

    std::vector<std::string> NotDecodedTexts() const;
    // True when the point's text is a named place of the current map (not the World map): the point is
    // drawn at that place whether or not its text decoded, and the not-decoded report leaves it out.
    bool AtNamedPlace(const MapPoint& point) const;
    // Points newest first (the order they are drawn and grouped in).
    std::vector<const MapPoint*> Points() const;

    PlotSet plot;
    std::vector<MapCatchment> circles;
    std::vector<std::shared_ptr<OverlayDef>> overlays;
    std::string zoomText = "100";
    bool userZoom = false;
    bool fit = true;
    int panX = 0;
    int panY = 0;
    bool showReferencePoints = false;
    bool showPoints = true;
    std::int32_t lightestWeight = 0;
    std::int32_t heaviestWeight = 0;

private:
    MapPoint* AddPointTo(std::string_view text, std::int32_t weight);
    void StartWorker();
    void WorkerLoop();
    MapPoint* NextToDecode();

    MapEnvironment env_;
    PlaceDecoder decoder_;
    MessageSink message_;
    std::vector<DataSet> columns_;

    mutable std::mutex pointsLock_;  // guards the point list and the not-decoded list
    std::vector<std::unique_ptr<MapPoint>> points_;  // oldest first; walked from the back
    std::vector<MapPoint*> notDecoded_;

    base::TaskHandle worker_;
    std::atomic<bool> workerRunning_{false};
    std::atomic<std::int32_t> workerState_{kRowsArriving};

    std::shared_ptr<MapDef> current_;
    MapList maps_;
    std::optional<Picture> background_;
    Rect mapArea_;
    double lastZoom_ = 100;
};

}  // namespace maps
