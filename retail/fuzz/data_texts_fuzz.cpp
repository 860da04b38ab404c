// Fuzz target: texts the bucket and weather code reads from cells and downloaded files. The input is split
// at its first NUL byte: the part before it is a bucket query's condition text, the whole input is read
// as a weather data file and as the weather town list.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "buckets/bucket_conditions.h"
#include "retail/weather_files.h"
#include "retail/weather_towns.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view conditions = input.substr(0, input.find('\0'));
    for (const std::string& field : buckets::BucketConditionFields(conditions)) {
        if (field.size() > buckets::kMaxConditionText) __builtin_trap();
    }

    std::string bytes(input);  // fmemopen needs a writable buffer of at least one byte
    bytes.push_back('\n');
    if (std::FILE* f = fmemopen(bytes.data(), bytes.size(), "r")) {
        std::unique_ptr<std::FILE, FileCloser> file(f);
        std::string line;
        while (retail::ReadDataLine(file.get(), line)) (void)retail::LeadingNumber(line);
    }
    if (std::FILE* f = fmemopen(bytes.data(), bytes.size(), "r")) {
        std::unique_ptr<std::FILE, FileCloser> file(f);
        const auto towns = retail::ReadWeatherTowns(file.get());
        (void)retail::FindWeatherTown(towns, conditions, {-41.0, 174.0, 300});
    }
    return 0;
}
