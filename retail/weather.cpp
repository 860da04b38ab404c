#include "retail/weather.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "platform/file_system.h"
#include "retail/weather_files.h"
#include "retail/weather_towns.h"

namespace retail {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File OpenText(const std::string& path) { return File(std::fopen(path.c_str(), "r")); }

// The value on the first line of the file that begins with the place number; nullopt when no line does
// or the value after its first "," is not a number.
std::optional<long> PlaceValue(std::FILE* file, long placeNumber) {
    std::string line;
    while (ReadDataLine(file, line)) {
        if (LeadingNumber(line) != placeNumber) continue;
        const std::size_t comma = line.find(',');
        if (comma == std::string::npos) return std::nullopt;
        return LeadingNumber(std::string_view(line).substr(comma + 1));
    }
    return std::nullopt;
}

// The answer when a file is missing: a server that answered without it has no value recorded; only when
// none answered (or there is none) is the server out of reach.
const char* MissingFileText(DataFileFetch fetch) { return fetch == DataFileFetch::Refused ? kNoValue : kNoServer; }

}  // namespace

RetailAnswer AnswerWeather(std::string_view town, std::string_view kindText, const WeatherEnvironment& environment) {
    const WeatherKind kind = ParseWeatherKind(kindText);
    if (kind == WeatherKind::Other) return RetailAnswer::Number(0);

    const std::string townsPath = platform::JoinPath(environment.dataFolder, kWeatherTownsFile);
    const DataFileFetch townsFetch = RefreshDataFile(environment.server, kWeatherTownsFile, townsPath);
    File townsFile = OpenText(townsPath);
    // Only the town list tells a town from an unknown text, so without it no town is called unknown.
    if (!townsFile) return RetailAnswer::Text(MissingFileText(townsFetch));
    const std::vector<WeatherTown> towns = ReadWeatherTowns(townsFile.get());
    townsFile.reset();

    const WeatherTown* found = FindWeatherTown(towns, town, {});
    if (found == nullptr && environment.locate) found = FindWeatherTown(towns, town, environment.locate(town));
    if (found == nullptr) return RetailAnswer::Text(kUnknownTown);

    const std::string fileName = WeatherFileName(kind, found->fileGroup);
    const std::string path = platform::JoinPath(environment.dataFolder, fileName);
    const DataFileFetch fetch = RefreshDataFile(environment.server, fileName, path);
    File file = OpenText(path);
    if (!file) return RetailAnswer::Text(MissingFileText(fetch));
    const std::optional<long> value = PlaceValue(file.get(), found->placeNumber);
    if (!value) return RetailAnswer::Text(kNoValue);
    if (kind == WeatherKind::Temperature) return RetailAnswer::Number(static_cast<double>(*value));
    if (*value == 1) return RetailAnswer::Text("Sunny");
    return RetailAnswer::Text("State=" + std::to_string(*value));
}

}  // namespace retail
