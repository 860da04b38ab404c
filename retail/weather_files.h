// The weather data files: text files the server offers under "/vts/data/", kept in the add-in's data folder
// and fetched again once they are six hours old. Every line read from them is bounded.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace net {
struct ServersDef;
}

namespace retail {

enum class WeatherKind { Other, Sky, Temperature };

// "sky" or "temp", case ignored; anything else is Other.
WeatherKind ParseWeatherKind(std::string_view kind);

// "vt.geo.towns.skycond.g%ld.txt" or "vt.geo.towns.curtemp.g%ld.txt" for the file group; empty for Other.
std::string WeatherFileName(WeatherKind kind, long fileGroup);

// A file changed this long ago or earlier is fetched again.
inline constexpr long long kMaxDataFileAgeSeconds = 21600;

// Seconds since the file was last changed; nullopt when it does not exist.
std::optional<long long> DataFileAgeSeconds(const std::string& path);

// How asking the server for a data file ended.
enum class DataFileFetch {
    NotAsked,  // the file is fresh enough, or there is no server to ask
    Fetched,   // the file was replaced by the server's
    Refused,   // the server answered, but without the file (a status outside 200-299, or it could not be kept)
    NoAnswer,  // the server could not be reached or did not answer
};

// Fetches "/vts/data/<fileName>" from server into path. The body goes to a side file that replaces path
// only once complete, so a failed download leaves the older file in use.
DataFileFetch DownloadDataFile(const net::ServersDef& server, std::string_view fileName, const std::string& path);

// Fetches the file when it is missing or too old and there is a server. A failure leaves the older file,
// or none, for the caller to find.
DataFileFetch RefreshDataFile(net::ServersDef* server, std::string_view fileName, const std::string& path);

// Longest line kept; the rest of a longer line is read and dropped.
inline constexpr std::size_t kMaxDataLine = 256;

// Reads the next line (without its line end) into line. False at the end of the file.
bool ReadDataLine(std::FILE* file, std::string& line);

// The leading decimal integer of text (spaces and tabs before it skipped); nullopt when there is none or
// it does not fit.
std::optional<long> LeadingNumber(std::string_view text);

}  // namespace retail
