// Airport codes and named points against the reference server (Linux, when it is built).
#include <gtest/gtest.h>

#include "maps/geo/gazetteer.h"
#include "maps/geo/geo_place.h"
#include "maps/geo/named_map_point.h"
#include "maps/geo/server_airport_directory.h"
#include "net/transport/kexo_lib_host.h"
#include "net/transport/ref_server_test_util.h"

namespace geo {
namespace {

using net::testing::RefServer;

TEST(GeoServer, AirportCodesAndNamedPoints) {
    if (!RefServer::Available()) GTEST_SKIP() << "reference server not built";
    RefServer server;
    ASSERT_GT(server.port(), 0);
    auto host = net::KexoLibHost::CreatePrivate("127.0.0.1", server.port(), "");
    ServerAirportDirectory airports(host.get());
    Gazetteer empty;

    GeoPlace place(&airports);
    place.SetGazetteer(&empty);
    ASSERT_EQ(place.LookUp("iata:chc"), 1);
    EXPECT_EQ(place.Country(), 64);
    EXPECT_EQ(place.Airport(), 11);
    EXPECT_EQ(place.PlaceName(), "Christchurch Airport");
    ASSERT_EQ(place.LookUp("iata:akl"), 1);  // the server's number 2 has a built-in position
    EXPECT_DOUBLE_EQ(place.Position().latitude, -37.01);
    EXPECT_EQ(place.Position().confidence, 240);

    // A code made to look like query text is just an unknown code.
    EXPECT_EQ(place.LookUp("iata:x' or 1=1"), 0);
    EXPECT_EQ(place.Airport(), -1);

    LocalNamedPointsService points(server.port());
    EXPECT_TRUE(points.Send("Head Office", 120, 340));
}

}  // namespace
}  // namespace geo
