/*
 * Collects map points from the selection, decodes their text to positions on one background
 * worker, and picks the map whose named places match most points. It then merges points at equal
 * positions and paints the map picture with overlays, reference marks and points. Points are owned
 * in points_ under pointsLock_; the worker takes the newest undecoded point on each pass and
 * records failures in notDecoded_. workerState_ is set to kAllRowsGiven, after which the worker
 * ends once nothing is left, or to kStopWorker, after which it ends at its next check. Callers add
 * points, run PreparePlot, then Open, and Paint on each repaint.
 */
#include "maps/plot_map.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "base/executor.h"
#include "maps/geo/geo_place.h"
#include "maps/picture.h"

namespace maps {

PlotMap::PlotMap(MapEnvironment env, PlaceDecoder decoder, MessageSink message)
    : env_(std::move(env)), decoder_(std::move(decoder)), message_(std::move(message)) {}

PlotMap::~PlotMap() {
    // Without a worker handle there is nothing to stop or wait for.
    if (!worker_.valid()) return;
    // The worker polls the state between points, so it ends after the look-up it is in (the window waits
    // about a second for that; here the wait is for its end, since the worker uses this object).
    workerState_ = kStopWorker;
    // Blocks until WorkerLoop returns, so the worker never reads members of a destroyed object.
    worker_.Wait();
}

MapPoint* PlotMap::AddPointTo(std::string_view text, std::int32_t weight) {
    // Empty text adds no point and returns null; text longer than kMaxText is cut.
    if (text.empty()) return nullptr;
    auto point = std::make_unique<MapPoint>();
    point->text = std::string(text.substr(0, MapPoint::kMaxText));
    point->requestWeight = weight;
    // The raw pointer stays valid after the move because only the unique_ptr moves, even when the
    // vector reallocates.
    MapPoint* raw = point.get();
    {
        std::lock_guard<std::mutex> guard(pointsLock_);
        points_.push_back(std::move(point));
    }
    // Each new point makes sure a worker exists; StartWorker returns at once when one is running
    // or a handle is held.
    StartWorker();
    return raw;
}

MapPoint* PlotMap::AddPoint(std::string_view text, std::int32_t weight) { return AddPointTo(text, weight); }

MapPoint* PlotMap::AddPoint(std::string_view text, std::int32_t weight, Colour colour) {
    MapPoint* p = AddPointTo(text, weight);
    if (p != nullptr) {
        p->hasColour = true;
        p->colour = colour;
    }
    return p;
}

void PlotMap::StartWorker() {
    if (workerRunning_.load() || worker_.valid()) return;
    workerRunning_ = true;
    // The task captures this, which is why the destructor waits for it.
    worker_ = base::Background().Start("place decoding", [this] { WorkerLoop(); });
    // When no thread can be started the flag drops back, so FinishDecoding does not wait for a
    // worker that never ran.
    if (!worker_.valid()) workerRunning_ = false;  // no thread: the points stay undecoded
}

MapPoint* PlotMap::NextToDecode() {
    std::lock_guard<std::mutex> guard(pointsLock_);
    // Searches newest first and returns only points still in kNotLookedAt. Decode moves each point
    // it takes out of that state, so no point is handed out twice.
    for (auto it = points_.rbegin(); it != points_.rend(); ++it) {
        if ((*it)->decodeState.load(std::memory_order_acquire) == kNotLookedAt) return it->get();
    }
    return nullptr;
}

void PlotMap::WorkerLoop() {
    // The worker's own server connection, for airport codes the built-in table does not know.
    const std::unique_ptr<geo::AirportDirectory> airports = decoder_.openServer ? decoder_.openServer() : nullptr;
    while (workerState_.load() != kStopWorker) {
        MapPoint* point = NextToDecode();
        if (point == nullptr) {
            // With nothing to decode, the worker ends only after all rows are given; until then it
            // polls every millisecond for new points.
            if (workerState_.load() == kAllRowsGiven) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (!decoder_.Decode(*point, airports.get())) {
            // Taken under the lock because NotDecodedTexts reads the list from another thread.
            std::lock_guard<std::mutex> guard(pointsLock_);
            notDecoded_.push_back(point);
        }
    }
    // Cleared last, so FinishDecoding waits for the whole loop including the server's release.
    workerRunning_ = false;
}

bool PlotMap::FinishDecoding(int timeoutMs) {
    // Only moves forward from kRowsArriving; a stop request is left in place.
    if (workerState_.load() == kRowsArriving) workerState_ = kAllRowsGiven;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (workerRunning_.load() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // True when the worker has ended or never ran; a timeout of 0 checks once without waiting.
    return !workerRunning_.load();
}

std::vector<std::string> PlotMap::NotDecodedTexts() const {
    std::lock_guard<std::mutex> guard(pointsLock_);
    std::vector<std::string> out;
    for (const MapPoint* p : notDecoded_) out.push_back(p->text);
    return out;
}

std::vector<const MapPoint*> PlotMap::Points() const {
    std::lock_guard<std::mutex> guard(pointsLock_);
    std::vector<const MapPoint*> out;
    for (auto it = points_.rbegin(); it != points_.rend(); ++it) out.push_back(it->get());
    return out;
}

void PlotMap::PreparePlot() {
    if (!columns_.empty()) {
        StartWorker();
        // Every text of the first input column becomes a point of weight 1; the numbers column is
        // not read here.
        for (const std::string& text : columns_.front().texts) AddPoint(text, 1);
    }
    workerState_ = kAllRowsGiven;
    // When the worker has decoded few points, it gets a short head start before the map is chosen.
    // For example, 0 decoded and 5 undecoded waits 70 + 160 = 230 ms.
    if (workerRunning_.load()) {
        int decoded = 0, undecoded = 0;
        for (const MapPoint* p : Points()) {
            if (p->IsDecoded()) ++decoded;
            else ++undecoded;
        }
        if (decoded <= 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(70));
            if (undecoded > 3) std::this_thread::sleep_for(std::chrono::milliseconds(160));
        }
    }

    // The map whose named places match most points.
    std::shared_ptr<MapDef> best;
    // Every map in the data folder is scored. The strict comparison keeps the earlier map on a
    // tie, and when no map matches any point the current map is kept.
    for (auto& def : LoadMapDefFolder(env_.dataFolder, env_)) {
        def->placeMatches = 0;
        for (const MapPoint* p : Points()) {
            if (def->FindNamedPlace(p->text) != nullptr) ++def->placeMatches;
        }
        if (def->placeMatches > 0 && (!best || def->placeMatches > best->placeMatches)) best = def;
    }
    if (best) SelectMap(best);

    std::string report;
    for (const std::string& text : NotDecodedTexts()) {
        // Undecoded text that names a place on the chosen map is left out of the report, since
        // AtNamedPlace still lets it be drawn.
        if (current_ && current_->FindNamedPlace(text) != nullptr) continue;
        if (!report.empty()) report += ", ";
        report += text;
    }
    if (!report.empty() && message_) {
        message_("The following places could not be decoded and have not been plotted:\n\n" + report, "VTSExcel");
    }
    GroupAndWeigh();
}

bool PlotMap::AtNamedPlace(const MapPoint& point) const {
    // The World map has no named places of its own to draw at.
    return current_ && current_->builtinPicture != 130 && !point.text.empty() &&
           current_->FindNamedPlace(point.text) != nullptr;
}

// Points at exactly equal latitude and longitude merge into the first of them in newest-first
// order. That point's plotWeight becomes the sum, and the others are marked grouped with weight 0;
// for example, weights 3 and 4 at one position give 7 and 0. Points with latitude at or below -190
// are never merged. The sum is kept in 64 bits and clamped to the 32-bit range.
void PlotMap::GroupAndWeigh() {
    std::vector<MapPoint*> list;
    {
        std::lock_guard<std::mutex> guard(pointsLock_);
        for (auto it = points_.rbegin(); it != points_.rend(); ++it) list.push_back(it->get());
    }
    for (MapPoint* p : list) {
        p->plotWeight = 0;
        p->grouped = false;
    }
    // Only ungrouped points set the range; with no points these stay INT32_MAX and INT32_MIN.
    lightestWeight = INT32_MAX;
    heaviestWeight = INT32_MIN;
    std::int64_t radiusSum = 0;
    std::int64_t radiusCount = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        MapPoint* p = list[i];
        if (p->catchmentRadius > 0) {
            radiusSum += p->catchmentRadius;
            ++radiusCount;
        }
        if (p->grouped) continue;
        std::int64_t weight = p->requestWeight;
        if (p->latitude > -190) {
            for (std::size_t j = i + 1; j < list.size(); ++j) {
                MapPoint* q = list[j];
                if (!q->grouped && q->latitude == p->latitude && q->longitude == p->longitude) {
                    weight += q->requestWeight;
                    q->grouped = true;
                }
            }
        }
        p->plotWeight = static_cast<std::int32_t>(std::clamp<std::int64_t>(weight, INT32_MIN, INT32_MAX));
        lightestWeight = std::min(lightestWeight, p->plotWeight);
        heaviestWeight = std::max(heaviestWeight, p->plotWeight);
    }
    plot.lightestWeight = lightestWeight;
    plot.heaviestWeight = heaviestWeight;
    // The average of the positive radii goes to the first catchment circle; for example, radii 10
    // and 20 give 15.
    if (radiusCount > 0) {
        MapCatchment* first = CatchmentCircle(circles, 1, true);
        first->radius = static_cast<std::int32_t>(radiusSum / radiusCount);
    }
}

// Resets zoom to 100, pan to 0 and fit to on, and drops the background, so Open must run again to
// load the new map's picture.
void PlotMap::SelectMap(std::shared_ptr<MapDef> map) {
    current_ = std::move(map);
    zoomText = "100";
    userZoom = false;
    panX = panY = 0;
    fit = true;
    background_.reset();
}

void PlotMap::Open() {
    // Rebuilt even when there is no current map, before the null check below.
    maps_.Rebuild(current_, env_);
    background_.reset();
    if (!current_) return;
    if (current_->builtinPicture != 0) {
        background_ = LoadBuiltinPicture(current_->builtinPicture);
    } else {
        const std::string file = current_->PictureFile(env_);
        if (!file.empty()) background_ = LoadPictureFile(file);
    }
}

// The area is inset 10 pixels on the sides and bottom and 50 at the top. In fit mode the picture
// is scaled to the area keeping its aspect and centred. For example, a 200 x 100 picture in a 400
// x 400 area gives zx 200 and zy 400, so z is 200, the drawn height is 200 and the top moves down
// 100.
void PlotMap::Paint(Canvas& canvas, const Rect& client) {
    Rect area{client.left + 10, client.top + 50, client.right - 10, client.bottom - 10};
    if (!background_ || background_->Empty()) return;
    const int W = background_->width, H = background_->height;
    double z = mapdef_text::LeadingReal(zoomText);
    const int requestedW = static_cast<int>(W * z / 100), requestedH = static_cast<int>(H * z / 100);
    int drawnW = area.Width(), drawnH = area.Height();
    if (area.Width() <= 0 || area.Height() <= 0) return;
    if (fit && !userZoom) {
        const double zx = area.Width() * 100.0 / W, zy = area.Height() * 100.0 / H;
        if (zx <= zy) {
            z = zx;
            drawnH = static_cast<int>(static_cast<double>(H) * area.Width() / W);
            area.top += (area.Height() - drawnH) / 2;
            area.bottom = area.top + drawnH;
        } else {
            z = zy;
            drawnW = static_cast<int>(static_cast<double>(W) * area.Height() / H);
            area.left += (area.Width() - drawnW) / 2;
            area.right = area.left + drawnW;
        }
    } else {
        // With a chosen zoom, a dimension smaller than the area is centred; a larger one fills the
        // area and is cropped.
        if (requestedW <= area.Width()) {
            area.left += (area.Width() - requestedW) / 2;
            area.right = area.left + requestedW;
            drawnW = requestedW;
        }
        if (requestedH <= area.Height()) {
            area.top += (area.Height() - requestedH) / 2;
            area.bottom = area.top + requestedH;
            drawnH = requestedH;
        }
    }
    // Zoom text that reads as 0 or less would divide by zero below.
    if (z <= 0) z = 1;
    if ((panX == 0 && panY == 0) && !userZoom) {
        canvas.DrawPicture(*background_, Rect{0, 0, W, H}, area);
    } else {
        // The source rectangle is the picture part seen from the pan offset at zoom z; a
        // 400-pixel-wide area at z 200 shows 200 picture pixels.
        const int sw = static_cast<int>(area.Width() * 100 / z), sh = static_cast<int>(area.Height() * 100 / z);
        canvas.DrawPicture(*background_, Rect{panX, panY, panX + sw, panY + sh}, area);
    }

    PaintContext ctx;
    ctx.canvas = &canvas;
    ctx.area = area;
    ctx.map = current_.get();
    ctx.naturalWidth = W;
    ctx.naturalHeight = H;
    ctx.panX = panX;
    ctx.panY = panY;
    ctx.zoom = z;
    ctx.circles = &circles;
    ctx.dataFolder = env_.dataFolder;
    canvas.SetOutlinePen(Pen{0, 1});
    PointStyles::Instance().ReadStyleFile(env_.dataFolder);  // styles of "points-draw.txt", read once

    // An overlay's unexpected failure is shown, and painting goes on.
    const auto overlayReport = [this](std::string_view text) {
        if (message_) message_(text, "VTSExcel");
    };
    // Overlays are drawn before the reference marks and points, which therefore appear on top.
    for (auto& overlay : overlays) {
        if (overlay) overlay->Draw(ctx, env_, overlayReport);
    }
    const std::vector<const MapPoint*> points = Points();
    // Starting at 1 keeps the heaviest weight at 1 or more, even when every weight is zero or
    // negative.
    std::int32_t heaviest = 1;
    for (const MapPoint* p : points) heaviest = std::max(heaviest, p->plotWeight);

    if (showReferencePoints && current_) {
        const int r = plot.minimumDotSize;
        // Maps a picture coordinate through pan and zoom into the area; positions left of or above
        // the pan are not marked.
        auto mark = [&](long long x, long long y) {
            x -= panX;
            y -= panY;
            if (x < 0 || y < 0) return;
            const int cx = area.left + static_cast<int>(static_cast<double>(x) * z / 100);
            const int cy = area.top + static_cast<int>(static_cast<double>(y) * z / 100);
            canvas.FilledEllipse(Rect{cx - r, cy - r, cx + r, cy + r}, 0x00FF00);
        };
        const MapDef& m = *current_;
        for (int i = 0; i < std::min(m.calibrationCount, MapDef::kMaxCalibration); ++i) {
            long long x = m.calibration[static_cast<std::size_t>(i)].x, y = m.calibration[static_cast<std::size_t>(i)].y;
            // Calibration is given at the map definition's size and rescaled to the picture; x 500
            // at definition width 1000 on a picture 2000 wide becomes 1000.
            if (m.width != 0 && W != m.width) x = x * W / m.width;
            if (m.height != 0 && H != m.height) y = y * H / m.height;
            mark(x, y);
        }
        for (const MapPlace& place : m.places) mark(place.x, place.y);
    }
    if (showPoints) {
        for (const MapPoint* p : points) {
            // Grouped points are skipped because their weight is carried by the group's first
            // point; undecoded points are drawn only at a named place.
            if (!p->grouped && (p->IsDecoded() || AtNamedPlace(*p))) DrawPointWithCircles(ctx, *p, plot, heaviest);
        }
    }
    mapArea_ = area;
    lastZoom_ = z;
    if (fit && !userZoom) {
        char text[64];
        // In fit mode the zoom text shows the actual ratio; a picture 200 wide drawn 400 wide
        // gives "200.000000".
        std::snprintf(text, sizeof text, "%f", drawnW * 100.0 / W);
        zoomText = text;
    }
}

}  // namespace maps
