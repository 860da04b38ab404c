/*
 * Looks up a place name in text files of "name,longitude,latitude" lines and returns the position
 * on the first line that matches. FindInPlaceFile opens the file, trying the shipped folder from
 * PlaceDataFolder when the first path fails. FindInPlaceStream cuts the file into lines, and
 * MatchPlaceLine checks each line, using ReadReal for both numbers. The shipped folder is state
 * shared behind one mutex; it is worked out from the module path on first use unless
 * SetPlaceDataFolder has already set it.
 */
#include "maps/geo/place_file.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "maps/geo/geo_text.h"
#include "platform/file_system.h"
#include "platform/module_path.h"

namespace geo {

namespace {

// A real at the start of text (blanks and one "+" allowed before it); advances text past it.
bool ReadReal(std::string_view& text, double& value) {
    // from_chars neither skips blanks nor accepts a "+", so both are removed here first; a "-" is
    // left for from_chars to read.
    text = TrimLeadingBlanks(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const char* first = text.data();
    const char* last = first + text.size();
    auto [end, ec] = std::from_chars(first, last, value);
    // A failed or out-of-range parse gives false, and so do the nan and inf spellings that
    // from_chars accepts; on false nothing past the blanks and "+" is consumed.
    if (ec != std::errc() || !std::isfinite(value)) return false;
    text.remove_prefix(static_cast<size_t>(end - first));
    return true;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

constexpr size_t kReadBlock = 64 * 1024;

std::mutex& FolderLock() {
    static std::mutex lock;
    return lock;
}
// Set once the folder has been worked out or set, so an empty g_folder stays empty and the module
// path is not asked again.
bool g_folderKnown = false;
std::string g_folder;

}  // namespace

bool MatchPlaceLine(std::string_view line, std::string_view name, PlaceFilePosition& out) {
    if (name.size() < 2) return false;
    line = TrimLeadingBlanks(line);
    if (line.empty()) return false;
    const char first = line.front();
    if (first == '!' || first == '#' || first == '/' || first == ';') return false;
    const char wanted = name.front();
    // For a lower-case wanted letter, wanted - 32 is its capital ('h' 104 gives 'H' 72), so
    // "hamilton" accepts both; for a capital it gives a non-letter, so "Hamilton" accepts only
    // 'H'.
    if (first != wanted && first != static_cast<char>(wanted - 32)) return false;
    // Requires at least one character after the name, so the "," test below stays inside the line.
    if (line.size() <= name.size() || !EqualsNoCase(line.substr(0, name.size()), name)) return false;
    if (line[name.size()] != ',') return false;
    std::string_view rest = line.substr(name.size() + 1);
    double longitude = 0;
    double latitude = 0;
    if (!ReadReal(rest, longitude)) return false;
    rest = TrimLeadingBlanks(rest);
    if (rest.empty() || rest.front() != ',') return false;
    rest.remove_prefix(1);
    if (!ReadReal(rest, latitude)) return false;
    if (longitude < -180 || longitude > 180 || latitude < -90 || latitude > 90) return false;
    out.longitude = longitude;
    out.latitude = latitude;
    return true;
}

bool FindInPlaceStream(std::FILE* file, std::string_view name, PlaceFilePosition& out) {
    if (!file || name.size() < 2) return false;
    // Read in blocks; a line is kept up to kMaxPlaceLine bytes and the rest of it skipped, so memory stays
    // bounded whatever the file holds.
    std::string line;
    line.reserve(kMaxPlaceLine);
    bool truncated = false;
    // Runs at each line end and once at end of file. It strips one carriage return for CRLF files
    // and resets the line state whether or not the line matched.
    auto finishLine = [&]() {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const bool hit = MatchPlaceLine(line, name, out);
        line.clear();
        truncated = false;
        return hit;
    };
    const auto block = std::make_unique_for_overwrite<char[]>(kReadBlock);
    size_t n;
    while ((n = std::fread(block.get(), 1, kReadBlock, file)) > 0) {
        const char* p = block.get();
        const char* const end = p + n;
        while (p < end) {
            const char* newline = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            const char* stop = newline ? newline : end;
            // A line that crosses two reads continues in line, because the break below leaves it
            // unfinished. Once a line has filled kMaxPlaceLine, its further bytes up to the
            // newline are skipped.
            if (!truncated) {
                const size_t room = kMaxPlaceLine - line.size();
                const size_t length = static_cast<size_t>(stop - p);
                line.append(p, length < room ? length : room);
                truncated = length > room;
            }
            if (!newline) break;
            if (finishLine()) return true;
            p = newline + 1;
        }
    }
    // A last line without a newline is still tried; a file that ends in a newline leaves line
    // empty.
    return !line.empty() && finishLine();
}

bool FindInPlaceFile(const std::string& folder, std::string_view fileName, std::string_view name,
                     PlaceFilePosition& out) {
    if (name.size() < 2 || fileName.empty()) return false;
    std::string path = folder.empty() ? std::string(fileName) : platform::JoinPath(folder, fileName);
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        const std::string shipped = PlaceDataFolder();
        if (!shipped.empty() && shipped != folder) {
            file.reset(std::fopen(platform::JoinPath(shipped, fileName).c_str(), "rb"));
        }
    }
    if (!file) return false;
    return FindInPlaceStream(file.get(), name, out);
}

std::string PrefixPlaceFileName(std::string_view name) {
    // Only the first two characters count: "PALMERSTON" folds to "pa" and gives "geoplace_pa.txt".
    // Anything but an ASCII letter or digit after folding gives an empty name.
    if (name.size() <= 2) return {};
    std::string prefix;
    for (int i = 0; i < 2; ++i) {
        const unsigned char c = FoldCase(static_cast<unsigned char>(name[i]));
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return {};
        prefix.push_back(static_cast<char>(c));
    }
    return "geoplace_" + prefix + ".txt";
}

std::string PlaceDataFolder() {
    std::lock_guard<std::mutex> hold(FolderLock());
    // Runs once under the lock. The folder is "places" beside the module, or stays empty when the
    // module path has no separator.
    if (!g_folderKnown) {
        g_folderKnown = true;
        const std::string module = platform::ThisAddinPath();
        const size_t slash = module.find_last_of("/\\");
        if (slash != std::string::npos) g_folder = platform::JoinPath(module.substr(0, slash), "places");
    }
    return g_folder;
}

void SetPlaceDataFolder(std::string folder) {
    std::lock_guard<std::mutex> hold(FolderLock());
    // Marks the folder as known, so the module path is never asked; a later call replaces the
    // folder returned.
    g_folderKnown = true;
    g_folder = std::move(folder);
}

}  // namespace geo
