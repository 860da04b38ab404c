/*
 * Checks both halves of named-point sharing without a network: ShareNamedMapPoint against a
 * scratch definition file and a RecordingService, and BuildNamedPointRecord by reading its fields
 * back from the client.
 */
#include "maps/geo/named_map_point.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "maps/geo/geo_test_util.h"
#include "net/kexo_client.h"

namespace geo {
namespace {

class RecordingService : public NamedPointsService {
public:
    // Records each send as "name@x,y", so one vector comparison checks names, positions and the
    // number of sends.
    bool Send(std::string_view name, int32_t x, int32_t y) override {
        sent.push_back(std::string(name) + "@" + std::to_string(x) + "," + std::to_string(y));
        return true;
    }
    std::vector<std::string> sent;
};

// Reads in binary so that line ends are compared byte for byte.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(NamedMapPoint, DefinitionLineAndSharing) {
    test::ScratchFolder folder;
    const std::string def = folder.Write("shop.mapdef", "name=Shops\n");
    RecordingService service;
    ShareNamedMapPoint(def, "Head Office", 120, 340, PointSharing::Public, &service);
    // This private point still gets its file line, with the CR LF removed from the name, but no
    // send.
    ShareNamedMapPoint(def, "Depot\r\nname=Evil", -5, 7, PointSharing::Private, &service);
    // The empty path skips the file, and CoWorkers sharing skips the send, so this call leaves no
    // trace.
    ShareNamedMapPoint("", "Kiosk", 1, 2, PointSharing::CoWorkers, &service);
    // The original line stays first, and one line is appended for each of the two calls that had a
    // path.
    EXPECT_EQ(ReadAll(def), "name=Shops\nplace=120,340,Head Office\nplace=-5,7,Depotname=Evil\n");
    EXPECT_EQ(service.sent, std::vector<std::string>{"Head Office@120,340"});
}

TEST(NamedMapPoint, RecordCarriesNameAndPosition) {
    net::KexoLibClient client;
    BuildNamedPointRecord(client, "Head Office", 120, 340);
    EXPECT_EQ(client.AnswerType(), "DATI");
    std::string table, name;
    int32_t x = 0, y = 0, flag = 0;
    ASSERT_TRUE(client.GetText(10, 0, table, false));
    ASSERT_TRUE(client.GetText(100, 0, name, false));
    ASSERT_TRUE(client.GetInt(101, 0, x));
    ASSERT_TRUE(client.GetInt(102, 0, y));
    ASSERT_TRUE(client.GetInt(103, 0, flag));
    EXPECT_EQ(table, "vt.map.namedpoints");
    EXPECT_EQ(name, "Head Office");
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 340);
    EXPECT_EQ(flag, 1);
}

}  // namespace
}  // namespace geo
