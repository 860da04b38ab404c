#include "refserver/site_files.h"
#include <cmath>

#include <charconv>
#include <cstdio>
#include <fstream>

#include "refserver/map_picture.h"

namespace refserver {

namespace {

std::string Num(const SqlValue& v) {
    char buf[32];
    if (auto* d = std::get_if<double>(&v))
        std::snprintf(buf, sizeof buf, "%.4f", *d);
    else if (auto* i = std::get_if<int64_t>(&v))
        std::snprintf(buf, sizeof buf, "%lld", (long long)*i);
    else
        return "0";
    return buf;
}
double Real(const SqlValue& v) { return SqlNumber(v).value_or(0); }

HttpResponse Text(std::string body, const char* type = "text/plain") {
    HttpResponse r;
    r.content_type = type;
    r.body = std::move(body);
    return r;
}

constexpr size_t kMaxKitFile = size_t(64) << 20;

}  // namespace

std::optional<HttpResponse> SiteFiles::Get(const std::string& path) {
    if (path == "/brantwell-vts.txt") return Text(Catalogue());
    if (path == "/maps/nz.mapdef") return Text(MapDefinition());
    if (path == "/maps/shops.eov") return Text(ShopsOverlay());
    if (path == "/maps/towns.eov") return Text(TownsOverlay());
    if (path == "/maps/nz.png") {
        std::call_once(picture_once_, [this] {
            std::vector<std::pair<double, double>> dots;
            for (const auto& t : db_.Query("SELECT longitude, latitude FROM town").rows)
                dots.emplace_back(Real(t[0]), Real(t[1]));
            picture_ = RenderMapPng(dots);
        });
        if (picture_.empty()) return std::nullopt;
        return Text(picture_, "image/png");
    }
    if (path == "/excel/maps.htm") {
        return Text(
            "<!DOCTYPE html>\n<html><head><title>Veltrana Server maps</title></head><body>\n"
            "<h1>Maps</h1>\n<p>Choose a map for the map window.</p>\n<ul>\n"
            "<li><a href=\"/maps/nz.mapdef\">New Zealand</a>: the Brantwell towns, 650 &times; 675 pixels</li>\n"
            "</ul>\n</body></html>\n",
            "text/html");
    }
    if (path == "/excel/overlay.htm") {
        return Text(
            "<!DOCTYPE html>\n<html><head><title>Veltrana Server overlays</title></head><body>\n"
            "<h1>Overlays</h1>\n<p>Choose an overlay to draw over the map.</p>\n<ul>\n"
            "<li><a href=\"/maps/shops.eov\">Brantwell Shops</a>: every shop, weighted by floor area</li>\n"
            "<li><a href=\"/maps/towns.eov\">Towns</a>: the towns of the estate, weighted by population</li>\n"
            "</ul>\n</body></html>\n",
            "text/html");
    }
    static constexpr std::string_view kData = "/vts/data/";
    if (path.compare(0, kData.size(), kData) == 0) {
        auto body = WeatherFile(path.substr(kData.size()));
        if (!body) return std::nullopt;
        return Text(std::move(*body));
    }
    if (path == kKitPath) {
        auto kit = Kit();
        if (!kit) return std::nullopt;
        return Text(std::move(*kit), "application/octet-stream");
    }
    return std::nullopt;
}

std::string SiteFiles::MapDefinition() {
    std::string out = "mapdef\nname=New Zealand\nurl=/maps/nz.png\n";
    out += "size=" + std::to_string(kMapWidth) + "," + std::to_string(kMapHeight) + "\n";
    out += "scale=100,56\n";  // about 100 km per 56 pixels at these latitudes
    // Calibration and place coordinates are absolute degrees: this map lies south of the equator.
    const double corners[][2] = {{166.0, -34.0}, {179.0, -34.0}, {166.0, -47.5}, {179.0, -47.5}};
    for (const auto& c : corners)
        out += "point=" + std::to_string(MapX(c[0])) + "," + std::to_string(MapY(c[1])) + "," + Num(std::fabs(c[0])) +
               "," + Num(std::fabs(c[1])) + "\n";
    auto towns = db_.Query("SELECT name, latitude, longitude FROM town ORDER BY name");
    for (const auto& t : towns.rows)
        out += "place=" + std::to_string(MapX(Real(t[2]))) + "," + std::to_string(MapY(Real(t[1]))) + "," +
               SqlText(t[0]) + "," + Num(std::fabs(Real(t[2]))) + "," + Num(std::fabs(Real(t[1]))) + "\n";
    out += "end\n";
    return out;
}

std::string SiteFiles::Catalogue() {
    return MapDefinition() +
           "overlaydef\nname=Brantwell Shops\nurl=/maps/shops.eov\ndesc=Every shop of the estate, weighted by floor "
           "area\nend\n"
           "overlaydef\nname=Towns\nurl=/maps/towns.eov\ndesc=The towns of the estate, weighted by population\nend\n";
}

std::string SiteFiles::ShopsOverlay() {
    std::string out = "; Brantwell shops: p,longitude,latitude,weight,label\n";
    auto shops = db_.Query("SELECT longitude, latitude, floor_area, name, town FROM shop ORDER BY id");
    for (const auto& s : shops.rows)
        out += "p," + Num(s[0]) + "," + Num(s[1]) + "," + Num(s[2]) + "," + SqlText(s[3]) + ", " + SqlText(s[4]) + "\n";
    return out;
}

std::string SiteFiles::TownsOverlay() {
    std::string out = "; Towns: p,longitude,latitude,weight (population in thousands),label\n";
    auto towns = db_.Query("SELECT longitude, latitude, MAX(1, population / 1000), name FROM town ORDER BY name");
    for (const auto& t : towns.rows)
        out += "p," + Num(t[0]) + "," + Num(t[1]) + "," + Num(t[2]) + "," + SqlText(t[3]) + "\n";
    return out;
}

std::optional<std::string> SiteFiles::WeatherFile(const std::string& name) {
    if (name == "vt.geo.towns.txt") {
        // The towns of the weather files: place number, file group, latitude, longitude, name.
        auto towns = db_.Query(
            "SELECT w.place_no, w.file_group, t.latitude, t.longitude, t.name FROM weather w JOIN town t ON t.name = "
            "w.town "
            "ORDER BY w.place_no");
        std::string out;
        for (const auto& r : towns.rows)
            out += Num(r[0]) + "," + Num(r[1]) + "," + Num(r[2]) + "," + Num(r[3]) + "," + SqlText(r[4]) + "\n";
        return out;
    }
    static constexpr std::string_view kSky = "vt.geo.towns.skycond.g", kTemp = "vt.geo.towns.curtemp.g",
                                      kSuffix = ".txt";
    const bool sky = name.compare(0, kSky.size(), kSky) == 0;
    const bool temp = name.compare(0, kTemp.size(), kTemp) == 0;
    if ((!sky && !temp) || name.size() <= kSky.size() + kSuffix.size() ||
        name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
        return std::nullopt;
    const std::string_view digits(name.data() + kSky.size(), name.size() - kSky.size() - kSuffix.size());
    long group = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), group);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    auto rows = db_.Query(sky ? "SELECT place_no, sky FROM weather WHERE file_group = ? ORDER BY place_no"
                              : "SELECT place_no, temperature FROM weather WHERE file_group = ? ORDER BY place_no",
                          {}, {SqlValue(int64_t(group))});
    if (rows.rows.empty()) return std::nullopt;
    std::string out;
    for (const auto& r : rows.rows) out += Num(r[0]) + "," + Num(r[1]) + "\n";
    return out;
}

std::optional<std::string> SiteFiles::Kit() {
    if (!options_.kit_file.empty()) {
        std::ifstream in(options_.kit_file, std::ios::binary);
        if (!in) return std::nullopt;
        std::string body;
        char buf[65536];
        while (in && body.size() <= kMaxKitFile) {
            in.read(buf, sizeof buf);
            body.append(buf, size_t(in.gcount()));
        }
        if (body.size() > kMaxKitFile) return std::nullopt;
        return body;
    }
    // A stand-in kit of the configured size: a DOS header mark, then a fixed byte pattern.
    std::string body(options_.kit_size, '\0');
    for (size_t i = 0; i < body.size(); ++i) body[i] = char((i * 31 + 7) & 0xFF);
    if (body.size() >= 2) body[0] = 'M', body[1] = 'Z';
    return body;
}

}  // namespace refserver
