// Place files: text files of "name,longitude,latitude" lines that resolve common places offline.
//   "geoplace_all.txt"   looked up first
//   "geoplace_xx.txt"    one per two-letter prefix (lower case) of the name
//   "geoplace_iata.txt"  airport codes the server does not know
// Leading spaces and tabs are skipped; lines starting with "!", "#", "/" or ";" are comments. A line
// matches a searched name when its first character is the name's first character as written or that
// character minus 32 (a lower-case letter also matches its capital; a capital only itself), its first
// characters equal the whole name without regard to case, and a "," follows. The first matching line whose
// longitude lies in -180..180 and latitude in -90..90 wins. A name of one character is never found.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace geo {

struct PlaceFilePosition {
    double longitude = -200;
    double latitude = -200;
};

// Lines longer than this are read only up to it (the rest of the line is skipped).
inline constexpr size_t kMaxPlaceLine = 1024;

// One line (without its line end): true when it matches name and carries a position in range.
bool MatchPlaceLine(std::string_view line, std::string_view name, PlaceFilePosition& out);

// Reads an open file from its current position; true on the first match.
bool FindInPlaceStream(std::FILE* file, std::string_view name, PlaceFilePosition& out);

// Opens and searches one place file: folder + fileName, or the bare file name (the working folder) when
// folder is empty. When that file cannot be opened the shipped place folder is tried (PlaceDataFolder), so
// the files that come with the add-in serve every caller. A missing file finds nothing.
bool FindInPlaceFile(const std::string& folder, std::string_view fileName, std::string_view name,
                     PlaceFilePosition& out);

// "geoplace_xx.txt" for name: its first two characters lower-cased. Empty when the name is shorter than
// three characters or those two are not letters or digits (a name never chooses a path).
std::string PrefixPlaceFileName(std::string_view name);

// The folder of the place data shipped with the add-in: "places" beside the add-in module (found once),
// or the folder set by SetPlaceDataFolder. Empty when neither is known.
std::string PlaceDataFolder();
// Overrides the shipped place folder (call before the first lookup).
void SetPlaceDataFolder(std::string folder);

}  // namespace geo
