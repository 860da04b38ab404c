/*
 * Turns a weather kind into its file name, decides whether a local data file is old enough to
 * fetch again, and fetches it through a side file. It also reads bounded lines and leading
 * integers from the files. RefreshDataFile checks DataFileAgeSeconds first and calls
 * DownloadDataFile only for a missing or stale file when there is a server; callers then scan the
 * file with ReadDataLine and LeadingNumber.
 */
#include "retail/weather_files.h"

#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/ascii.h"
#include "net/transport/http_transport.h"
#include "net/transport/servers_def.h"

namespace retail {
namespace {

using base::EqualNoCase;

}  // namespace

WeatherKind ParseWeatherKind(std::string_view kind) {
    if (EqualNoCase(kind, "sky")) return WeatherKind::Sky;
    if (EqualNoCase(kind, "temp")) return WeatherKind::Temperature;
    return WeatherKind::Other;
}

std::string WeatherFileName(WeatherKind kind, long fileGroup) {
    if (kind == WeatherKind::Other) return {};
    // For example, Sky with group 2 gives "vt.geo.towns.skycond.g2.txt".
    const char* stem = kind == WeatherKind::Sky ? "vt.geo.towns.skycond.g" : "vt.geo.towns.curtemp.g";
    return stem + std::to_string(fileGroup) + ".txt";
}

std::optional<long long> DataFileAgeSeconds(const std::string& path) {
    std::error_code ec;
    const auto changed = std::filesystem::last_write_time(std::filesystem::path(path), ec);
    if (ec) return std::nullopt;
    // A write time in the future gives a negative age, which counts as fresh.
    const auto age = std::filesystem::file_time_type::clock::now() - changed;
    return std::chrono::duration_cast<std::chrono::seconds>(age).count();
}

DataFileFetch DownloadDataFile(const net::ServersDef& server, std::string_view fileName, const std::string& path) {
    const std::filesystem::path part(path + ".part");
    std::string serverText;
    long status = 0;
    std::error_code ec;
    // status starts at 0, so a failure that leaves it at 0 counts as no answer, and any status
    // that was set counts as a refusal.
    if (!net::HttpGetFile(server, "/vts/data/" + std::string(fileName), part, serverText, &status)) {
        // Only the side file is removed; an older file at path is left as it was.
        std::filesystem::remove(part, ec);
        return status != 0 ? DataFileFetch::Refused : DataFileFetch::NoAnswer;
    }
    std::filesystem::rename(part, std::filesystem::path(path), ec);
    if (ec) {
        std::filesystem::remove(part, ec);
        return DataFileFetch::Refused;
    }
    return DataFileFetch::Fetched;
}

DataFileFetch RefreshDataFile(net::ServersDef* server, std::string_view fileName, const std::string& path) {
    if (server == nullptr) return DataFileFetch::NotAsked;
    const auto age = DataFileAgeSeconds(path);
    // A missing file (nullopt) is always fetched; an age of 21599 seconds keeps the file, and
    // 21600 fetches it again.
    if (age && *age < kMaxDataFileAgeSeconds) return DataFileFetch::NotAsked;
    return DownloadDataFile(*server, fileName, path);
}

bool ReadDataLine(std::FILE* file, std::string& line) {
    line.clear();
    // Room for kMaxDataLine characters, the newline and the terminating NUL.
    char buffer[kMaxDataLine + 2];
    if (std::fgets(buffer, sizeof buffer, file) == nullptr) return false;
    std::size_t n = std::strlen(buffer);
    // This is also false for a last line without a newline; the drain loop then meets EOF at once.
    const bool complete = n > 0 && buffer[n - 1] == '\n';
    if (!complete) {
        // A longer line: drop the rest up to its end (or the end of the file).
        int c;
        while ((c = std::fgetc(file)) != EOF && c != '\n') {
        }
    }
    while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r')) --n;
    // A line of 257 characters with no newline fits the buffer, so it is cut back here to 256.
    line.assign(buffer, n < kMaxDataLine ? n : kMaxDataLine);
    return true;
}

std::optional<long> LeadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // One '+' is skipped by hand because from_chars accepts a '-' but not a '+'; "  +12,3" gives
    // 12.
    if (i < text.size() && text[i] == '+') ++i;
    long value = 0;
    const char* begin = text.data() + i;
    auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
    // Text after the digits is allowed ("1004,3" gives 1004), but a value out of range for long
    // gives nullopt.
    if (ec != std::errc() || end == begin) return std::nullopt;
    return value;
}

}  // namespace retail
