/*
 * Checks the request record and the reading of replies without a network; only the null-host case
 * goes through FindAirport.
 */
#include "maps/geo/server_airport_directory.h"

#include <gtest/gtest.h>

#include "net/kexo_client.h"

namespace geo {
namespace {

TEST(ServerAirportDirectory, SendsTheCodeAsAValueOfTheNamedLookUp) {
    net::KexoLibClient request;
    // A value full of quotes must come back in field 2 exactly as given.
    ServerAirportDirectory::BuildRequest(request, "X' OR '1'='1");
    EXPECT_EQ(request.AnswerType(), "QURY");
    std::string kind, value;
    ASSERT_TRUE(request.GetText(1, 0, kind, false));
    ASSERT_TRUE(request.GetText(2, 0, value, false));
    EXPECT_EQ(kind, "geo.iatacode");
    EXPECT_EQ(value, "X' OR '1'='1");  // carried as data, never as query text
}

TEST(ServerAirportDirectory, ReadsTheFirstRowOfTheAnswer) {
    net::KexoLibClient answer;
    answer.BeginRecord("ARAY");
    answer.OpenNested("QROW");
    answer.AddInt(1, 64);
    answer.AddInt(2, 11);
    answer.AddString(3, std::string(200, 'C'));
    answer.CloseNested();
    net::KexoLibClient client;
    client.LoadArrayReply(answer.TxRecord());

    int32_t country = 0, airport = 0;
    std::string name;
    ASSERT_TRUE(ServerAirportDirectory::ReadAnswer(client, country, airport, name));
    EXPECT_EQ(country, 64);
    EXPECT_EQ(airport, 11);
    // The 200-character name is cut to GeoPlace::kPartLength, which this test expects to be 131.
    EXPECT_EQ(name.size(), 131u);

    // An "ARAY" with no "QROW" gives false, and the outputs keep their earlier values.
    net::KexoLibClient emptyAnswer;
    emptyAnswer.BeginRecord("ARAY");
    net::KexoLibClient none;
    none.LoadArrayReply(emptyAnswer.TxRecord());
    EXPECT_FALSE(ServerAirportDirectory::ReadAnswer(none, country, airport, name));
}

TEST(ServerAirportDirectory, WithoutAHostNothingIsFound) {
    ServerAirportDirectory directory(nullptr);
    int32_t country = 0, airport = 0;
    std::string name;
    // Fails before any request is built, because host_ is null.
    EXPECT_FALSE(directory.FindAirport("CHC", country, airport, name));
}

}  // namespace
}  // namespace geo
