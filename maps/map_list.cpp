/*
 * Gathers the map definitions of a map window: two built-in maps, every loadable ".mapdef" file in
 * the fixed folders and the data folder, and the definitions that servers supply. LoadMapDefFolder
 * keeps only files that LoadFromFile accepts. Rebuild concatenates the sources in a fixed order.
 * ReadServerDataSections splits a server's data text into map and overlay definitions, sending
 * each line to whichever section is open.
 */
#include "maps/map_list.h"

#include <filesystem>

#include "platform/file_system.h"

namespace maps {

std::vector<std::string> FixedMapDefFolders() {
#if defined(_WIN32)
    return {"c:\\"};
#else
    return {};
#endif
}

std::string PlacesCsvPath(const std::string& dataFolder) {
#if defined(_WIN32)
    (void)dataFolder;
    return "C:\\Places.csv";
#else
    return platform::JoinPath(dataFolder, "Places.csv");
#endif
}

std::vector<std::shared_ptr<MapDef>> LoadMapDefFolder(const std::string& folder, const MapEnvironment& env) {
    std::vector<std::shared_ptr<MapDef>> out;
    if (folder.empty()) return out;
    std::error_code ec;
    std::filesystem::directory_iterator it(std::filesystem::path(folder), ec), end;
    // A directory error ends the loop instead of throwing, and the guard stops after 100000
    // entries.
    for (int guard = 0; !ec && it != end && guard < 100000; it.increment(ec), ++guard) {
        const std::string file = it->path().filename().string();
        // The suffix test ignores case, so "b.MAPDEF" qualifies; a name shorter than 7 characters
        // cannot hold the suffix.
        if (file.size() < 7 || !mapdef_text::EqualNoCase(std::string_view(file).substr(file.size() - 7), ".mapdef")) {
            continue;
        }
        auto def = std::make_shared<MapDef>();
        if (def->LoadFromFile(platform::JoinPath(folder, file), env)) out.push_back(std::move(def));
    }
    return out;
}

std::shared_ptr<MapDef> MakeWorldMap() {
    auto def = std::make_shared<MapDef>();
    def->name = "World";
    def->builtinPicture = 130;
    def->menuCommand = kCommandMapWorld;
    return def;
}

std::shared_ptr<MapDef> MakeNewZealandMap() {
    auto def = std::make_shared<MapDef>();
    def->name = "New Zealand";
    def->builtinPicture = 133;
    def->menuCommand = kCommandMapNewZealand;
    return def;
}

void MapList::Rebuild(std::shared_ptr<MapDef>& current, const MapEnvironment& env) {
    // Shared ownership keeps the current map and server-owned definitions alive when they leave the list.
    maps_.clear();
    auto world = MakeWorldMap();
    // An existing current map is kept even though the list is refilled with new objects; only an
    // empty one becomes World.
    if (!current) current = world;
    maps_.push_back(world);
    maps_.push_back(MakeNewZealandMap());
    for (const std::string& folder : FixedMapDefFolders()) {
        for (auto& def : LoadMapDefFolder(folder, env)) maps_.push_back(std::move(def));
    }
    if (!env.dataFolder.empty()) {
        for (auto& def : LoadMapDefFolder(env.dataFolder, env)) maps_.push_back(std::move(def));
    }
    if (env.serverMaps) {
        for (auto& def : env.serverMaps()) maps_.push_back(std::move(def));
    }
    built_ = true;
}

std::shared_ptr<MapDef> MapList::ForCommand(int command) const {
    for (const auto& def : maps_) {
        // The first definition in list order with that command wins, so World and New Zealand come
        // before any loaded definition.
        if (def->menuCommand == command) return def;
    }
    return nullptr;
}

ServerDataSections ReadServerDataSections(std::string_view text, MapServer* server, const MapEnvironment& env) {
    ServerDataSections out;
    MapDef* map = nullptr;
    OverlayDef* overlay = nullptr;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        // The text is split on line feeds; leading white space is trimmed here and trailing
        // carriage returns, spaces and tabs below, so "MAPDEF\r" still opens a section.
        std::string_view line = mapdef_text::TrimLeft(text.substr(start, end - start));
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        if (mapdef_text::EqualNoCase(line, "mapdef")) {
            auto def = std::make_shared<MapDef>();
            def->server = server;
            def->serverOwned = true;
            map = def.get();
            // Opening one kind of section closes the other; lines before the first header or after
            // an "end" are dropped.
            overlay = nullptr;
            out.maps.push_back(std::move(def));
        } else if (mapdef_text::EqualNoCase(line, "overlaydef")) {
            auto def = std::make_shared<OverlayDef>();
            def->server = server;
            def->serverOwned = true;
            def->kind = 0;
            overlay = def.get();
            map = nullptr;
            out.overlays.push_back(std::move(def));
        } else if (mapdef_text::EqualNoCase(line, "end")) {
            map = nullptr;
            overlay = nullptr;
        } else if (map != nullptr) {
            // map and overlay point into objects owned by the shared pointers in out; moving a
            // shared pointer into the vector does not move the object, so these pointers stay
            // valid.
            map->ParseLine(line, env);
        } else if (overlay != nullptr) {
            overlay->ParseLine(line, env);
        }
    }
    return out;
}

}  // namespace maps
