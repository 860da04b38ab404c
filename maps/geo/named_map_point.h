// Sharing a map point the user has named on a map: the line kept in the map's definition file and the
// "DATI" record sent to the local named-points service. (Adding the place to the map's own list of named
// places belongs to the map definition.)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace net {
class KexoLibClient;
}

namespace geo {

enum class PointSharing { Private = 0, CoWorkers = 1, Public = 2 };

// Sends one named point to the named-points service; the answer is not examined.
class NamedPointsService {
public:
    virtual ~NamedPointsService() = default;
    virtual bool Send(std::string_view name, int32_t x, int32_t y) = 0;
};

// The local service: 127.0.0.1, port 6780, client name "ExcelAddin".
class LocalNamedPointsService : public NamedPointsService {
public:
    static constexpr const char* kHost = "127.0.0.1";
    static constexpr uint16_t kPort = 6780;
    static constexpr const char* kClientName = "ExcelAddin";
    explicit LocalNamedPointsService(uint16_t port = kPort) : port_(port) {}
    bool Send(std::string_view name, int32_t x, int32_t y) override;

private:
    uint16_t port_;
};

// "place=x,y,name\n". Line breaks in the name are dropped: a name must not add lines to the file.
std::string NamedPlaceLine(int32_t x, int32_t y, std::string_view name);

// Appends NamedPlaceLine to the definition file. False when it cannot be written.
bool AppendNamedPlaceLine(const std::string& definitionFile, int32_t x, int32_t y, std::string_view name);

// "DATI": field 10 "vt.map.namedpoints", 100 the name, 101 x, 102 y, 103 = 1.
void BuildNamedPointRecord(net::KexoLibClient& client, std::string_view name, int32_t x, int32_t y);

// After the map has the place: appends its line to definitionFile (when not empty) and, for public
// sharing, sends it to service (when not null).
void ShareNamedMapPoint(const std::string& definitionFile, std::string_view name, int32_t x, int32_t y,
                        PointSharing sharing, NamedPointsService* service);

}  // namespace geo
