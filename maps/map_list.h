// Where map definitions are found: the built-in maps, ".mapdef" files, and the "mapdef" / "overlaydef"
// sections of a server's data file.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "maps/map_def.h"
#include "maps/overlay_def.h"

namespace maps {

// Folders searched for "*.mapdef" before the data folder: "c:\" on Windows, none elsewhere.
std::vector<std::string> FixedMapDefFolders();
// The places file: "C:\Places.csv" on Windows, "Places.csv" in the data folder elsewhere.
std::string PlacesCsvPath(const std::string& dataFolder);

// Every "*.mapdef" file of folder that loads as a definition, in directory order.
std::vector<std::shared_ptr<MapDef>> LoadMapDefFolder(const std::string& folder, const MapEnvironment& env);

std::shared_ptr<MapDef> MakeWorldMap();
std::shared_ptr<MapDef> MakeNewZealandMap();

// The map list of a map window.
class MapList {
public:
    // Drops every definition that is neither server-owned nor current, then adds World (current when
    // there is none), New Zealand, the fixed folders' files, the data folder's files and the servers' maps.
    void Rebuild(std::shared_ptr<MapDef>& current, const MapEnvironment& env);
    const std::vector<std::shared_ptr<MapDef>>& Maps() const { return maps_; }
    bool Built() const { return built_; }
    // The definition bound to a menu command, or null.
    std::shared_ptr<MapDef> ForCommand(int command) const;

private:
    std::vector<std::shared_ptr<MapDef>> maps_;
    bool built_ = false;
};

// The map and overlay definitions in a server's data file text, bound to server and marked server-owned.
struct ServerDataSections {
    std::vector<std::shared_ptr<MapDef>> maps;
    std::vector<std::shared_ptr<OverlayDef>> overlays;
};
ServerDataSections ReadServerDataSections(std::string_view text, MapServer* server, const MapEnvironment& env);

}  // namespace maps
