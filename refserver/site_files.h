// The files the server offers over HTTP GET: the server catalogue "/brantwell-vts.txt" (map and overlay
// definitions), the map picture and its ".mapdef", overlay files (".eov"), the pages "/excel/maps.htm" and
// "/excel/overlay.htm" that link them, weather files "/vts/data/NAME", and the update kit. None needs
// authorisation; every file is made from the database or the options, never read from a path a client names.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "refserver/database.h"
#include "refserver/http_message.h"
#include "refserver/server_options.h"

namespace refserver {

inline constexpr char kKitPath[] = "/kits/latest/BrantwellVeltrana.xll";

class SiteFiles {
public:
    SiteFiles(const ServerOptions& options, Database& db) : options_(options), db_(db) {}

    // The file at `path` (already percent-decoded), or nullopt when there is none.
    std::optional<HttpResponse> Get(const std::string& path);

    std::string Catalogue();
    std::string MapDefinition();  // the "mapdef" section, also served as "/maps/nz.mapdef"
    std::string ShopsOverlay();
    std::string TownsOverlay();
    // "vt.geo.towns.skycond.gN.txt" or "vt.geo.towns.curtemp.gN.txt": "place,value" lines of file group N;
    // "vt.geo.towns.txt": the towns they cover, "place,group,latitude,longitude,name" lines.
    std::optional<std::string> WeatherFile(const std::string& name);
    std::optional<std::string> Kit();

private:
    const ServerOptions& options_;
    Database& db_;
    std::once_flag picture_once_;
    std::string picture_;
};

}  // namespace refserver
