/*
 * Parses the two gazetteer text formats into a Gazetteer's lists and answers lookups on them.
 * Every line passes through ForEachLine and SplitFields, and rows whose numbers fail ParseReal or
 * ValidPosition are dropped. Named places are kept as two aligned vectors, names and lower-case
 * keys, sorted by key so FindNamedPlace can binary-search a prefix. Suburbs and cities are unique
 * lists, each with a hash index from lower-case name to list position; street entries store those
 * positions. Shared fills one process-wide instance once and afterwards only reads it.
 */
#include "maps/geo/gazetteer.h"

#include "base/no_destructor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>

#include "maps/geo/geo_text.h"
#include "maps/geo/place_file.h"
#include "platform/file_system.h"

namespace geo {

namespace {

// At most this many bytes of a gazetteer file are read; the shipped files are far smaller.
constexpr size_t kMaxFileBytes = 64u << 20;
// Every path that stores or keys a name cuts it to this many characters first.
constexpr size_t kMaxNameLength = 131;

// Splits at commas and trims blanks from both ends of each field. After 17 fields it stops and
// drops the rest of the line, which is still enough for callers to reject lines that lack exactly
// 4 or 7 fields.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    while (true) {
        const size_t comma = line.find(',');
        fields.push_back(TrimTrailingBlanks(TrimLeadingBlanks(line.substr(0, comma))));
        if (comma == std::string_view::npos || fields.size() > 16) break;
        line.remove_prefix(comma + 1);
    }
    return fields;
}

// A leading plus is skipped before from_chars sees the text. The whole text must be consumed and
// the value finite, so "1x", "" and "inf" all fail.
bool ParseReal(std::string_view text, double& value) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

bool ValidPosition(double latitude, double longitude) {
    return latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180;
}

// Removes one trailing CR and any leading blanks, then skips empty lines and those starting with #
// or ;. A last line without a newline is still passed to fn.
template <typename Fn>
void ForEachLine(std::string_view text, Fn&& fn) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = TrimLeadingBlanks(line);
        if (!line.empty() && line.front() != '#' && line.front() != ';') fn(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

// A file that cannot be opened gives empty text, which both loaders treat as having no lines.
// Otherwise the file is read in 16 KiB chunks and the last chunk is cut at kMaxFileBytes.
std::string ReadFileText(const std::string& path) {
    std::string text;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return text;
    char buffer[16384];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0 && text.size() < kMaxFileBytes) {
        text.append(buffer, std::min(n, kMaxFileBytes - text.size()));
    }
    return text;
}

}  // namespace

// The result is the 1-based index into kTypes, so the order of this array is the numbering
// documented in the header.
int StreetTypeNumber(std::string_view suffix) {
    static constexpr const char* kTypes[] = {"road",    "street", "place", "way",   "court",  "avenue", "crescent",
                                             "terrace", "drive",  "rise",  "view",  "arcade", "lane",   "glen",
                                             "heights", "upper",  "close", "parade", "grove"};
    for (size_t i = 0; i < std::size(kTypes); ++i) {
        if (EqualsNoCase(suffix, kTypes[i])) return static_cast<int>(i + 1);
    }
    return 0;
}

const Gazetteer& Gazetteer::Shared() {
    static base::NoDestructor<Gazetteer> shared;  // never destroyed: decoding workers may outlive exit
    static std::once_flag filled;
    // call_once makes concurrent first callers wait until loading ends. With an empty folder the
    // instance stays empty.
    std::call_once(filled, [] {
        const std::string folder = PlaceDataFolder();
        if (!folder.empty()) shared->LoadFolder(folder);
    });
    return *shared;
}

void Gazetteer::LoadFolder(const std::string& folder) {
    LoadPlacesText(ReadFileText(platform::JoinPath(folder, kPlacesFile)));
    LoadStreetsText(ReadFileText(platform::JoinPath(folder, kStreetsFile)));
}

void Gazetteer::AddNamedPlace(std::string_view name, double latitude, double longitude) {
    name = name.substr(0, kMaxNameLength);
    if (name.empty() || !ValidPosition(latitude, longitude)) return;
    std::string key = LowerCopy(name);
    // Stable: among equal keys the first added stays first.
    const auto at = std::upper_bound(namedKeys_.begin(), namedKeys_.end(), key);
    // The same index is used for named_, which keeps the name and key vectors aligned entry by
    // entry.
    const auto index = at - namedKeys_.begin();
    named_.insert(named_.begin() + index, NamedPlace{std::string(name), latitude, longitude});
    namedKeys_.insert(at, std::move(key));
}

void Gazetteer::LoadPlacesText(std::string_view text) {
    // Collected first and sorted once: inserting one by one would be quadratic for large files.
    struct Row {
        std::string key;
        NamedPlace place;
    };
    std::vector<Row> rows;
    ForEachLine(text, [&](std::string_view line) {
        const auto f = SplitFields(line);
        double longitude = 0, latitude = 0;
        // A row needs exactly four fields, a non-empty name, and two numbers. Field 2 is the
        // longitude and field 3 the latitude.
        if (f.size() != 4 || f[0].empty() || !ParseReal(f[2], longitude) || !ParseReal(f[3], latitude)) return;
        if (!ValidPosition(latitude, longitude)) return;
        const std::string_view name = f[0].substr(0, kMaxNameLength);
        // The class only decides whether the name also joins suburbs or cities. Every valid row
        // becomes a named place, whatever its class.
        if (EqualsNoCase(f[1], "suburb")) {
            AddUnique(suburbs_, suburbKeys_, name);
        } else if (EqualsNoCase(f[1], "city") || EqualsNoCase(f[1], "town")) {
            AddUnique(cities_, cityKeys_, name);
        }
        rows.push_back({LowerCopy(name), NamedPlace{std::string(name), latitude, longitude}});
    });
    // Existing places join the new rows before one stable sort. Among equal keys the rows keep
    // their relative order, so within one text the first line of a name stays first.
    for (size_t i = 0; i < named_.size(); ++i) rows.push_back({namedKeys_[i], named_[i]});
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.key < b.key; });
    named_.clear();
    namedKeys_.clear();
    for (Row& row : rows) {
        namedKeys_.push_back(std::move(row.key));
        named_.push_back(std::move(row.place));
    }
}

void Gazetteer::LoadStreetsText(std::string_view text) {
    ForEachLine(text, [&](std::string_view line) {
        const auto f = SplitFields(line);
        // The postcode must be four characters that from_chars reads completely as an integer.
        if (f.size() != 7 || f[1].empty()) return;
        StreetEntry entry;
        const std::string_view postcode = f[0];
        if (postcode.size() != 4 ||
            std::from_chars(postcode.data(), postcode.data() + 4, entry.postcode).ptr != postcode.data() + 4) {
            return;
        }
        // In this file latitude is field 5 and longitude field 6, the reverse of the places file.
        if (!ParseReal(f[5], entry.latitude) || !ParseReal(f[6], entry.longitude)) return;
        if (!ValidPosition(entry.latitude, entry.longitude)) return;
        entry.name = std::string(f[1].substr(0, kMaxNameLength));
        entry.streetType = StreetTypeNumber(f[2]);
        // An empty suburb or city leaves the index at -1. Otherwise the name is added once and its
        // list index is stored.
        if (!f[3].empty()) entry.suburb = AddUnique(suburbs_, suburbKeys_, f[3]);
        if (!f[4].empty()) entry.city = AddUnique(cities_, cityKeys_, f[4]);
        streets_.push_back(std::move(entry));
    });
}

// emplace does nothing when the lower-case key exists, so the first spelling stays in the list and
// later calls get its index. A new name gets list.size() as its index and is then appended at that
// position.
int Gazetteer::AddUnique(std::vector<std::string>& list, NameIndex& keys, std::string_view name) {
    name = name.substr(0, kMaxNameLength);
    const auto [at, added] = keys.emplace(LowerCopy(name), static_cast<int>(list.size()));
    if (added) list.emplace_back(name);
    return at->second;
}

int Gazetteer::FindUnique(const NameIndex& keys, std::string_view name) {
    const auto at = keys.find(LowerCopy(name));
    return at == keys.end() ? -1 : at->second;
}

int Gazetteer::FindSuburb(std::string_view name) const { return FindUnique(suburbKeys_, name); }
int Gazetteer::FindCity(std::string_view name) const { return FindUnique(cityKeys_, name); }

// Keys that begin with the prefix sort together, from the first key not less than the prefix.
// lower_bound lands on that key if any match, for example "hamilton e" lands on "hamilton east".
const NamedPlace* Gazetteer::FindNamedPlace(std::string_view prefix) const {
    if (prefix.empty()) return nullptr;
    const std::string key = LowerCopy(prefix);
    const auto at = std::lower_bound(namedKeys_.begin(), namedKeys_.end(), key);
    if (at == namedKeys_.end() || at->compare(0, key.size(), key) != 0) return nullptr;
    return &named_[static_cast<size_t>(at - namedKeys_.begin())];
}

}  // namespace geo
