// The server catalogue: a text file of map and overlay definitions that each server publishes as
// "/brantwell-vts.txt" and the add-in keeps in its data folder as "Srv_<host>-<port>.dat".
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "net/transport/servers_def.h"

namespace net {

// "Srv_%s-%ld.dat" (host, port) in the folder, or "brantwell-vts.txt" for the local-machine entry.
// Characters of the host that could leave the folder ("/", "\", ":", "..") are replaced by "_".
std::filesystem::path CatalogueFilePath(const std::filesystem::path& folder, const ServersDef& def);

// One definition of the catalogue: the lines between "mapdef" (or "overlaydef") and "end".
struct CatalogueSection {
    enum class Kind { Map, Overlay };
    Kind kind = Kind::Map;
    std::vector<std::string> lines;  // handed to the map or overlay line reader
};

// Reads the catalogue file into its definitions. Lines outside a definition are ignored; a definition
// not closed by "end" still counts. A missing file gives an empty catalogue. At most maxBytes are read.
std::vector<CatalogueSection> ReadCatalogue(const std::filesystem::path& file, std::size_t maxBytes = 64u << 20);

// "Scan for updates" for one server: downloads the catalogue, keeps the raw copy as "vtsexcel.txt" and
// writes the cleaned lines into the catalogue file. Returns the message for the user ("" on success);
// when interactive a message is also shown in a box captioned "VTSExcel".
std::string RefreshCatalogue(ServersDef& def, const std::filesystem::path& folder, bool interactive);

}  // namespace net
