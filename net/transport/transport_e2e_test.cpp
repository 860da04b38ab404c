// End-to-end: records travel to the reference server natively and over HTTP, and every fault mode the
// server can commit ends in an error within its bound.
#include <gtest/gtest.h>

#include <chrono>

#include "net/transport/fake_server_test_util.h"
#include "net/transport/http_transport.h"
#include "net/transport/kexo_lib_host.h"
#include "net/transport/ref_server_test_util.h"

namespace net {
namespace {

using testing::Record;
using testing::RefServer;

// A "PINB" request for a pinboard name (field 19, short text).
std::vector<std::uint8_t> PinboardRequest(const std::string& name) {
    std::string fields = {'t', 19, static_cast<char>(name.size())};
    // The answers read below put their first field at offset 8, after the record header.
    std::string r = Record("PINB", fields + name);
    return std::vector<std::uint8_t>(r.begin(), r.end());
}

// Field 3 of a "PINR" answer when it is an "E" field right after the header.
bool IntField3(const std::vector<std::uint8_t>& r, std::int32_t& v) {
    // Needs 14 bytes: the 8-byte header, the type and field number at 8 and 9, and four value
    // bytes at 10 to 13.
    if (r.size() < 14 || std::string(r.begin(), r.begin() + 4) != "PINR" || r[8] != 'E' || r[9] != 3) return false;
    // Little-endian, so bytes 01 00 00 00 give 1. The top byte is widened to uint32 so that
    // shifting it by 24 cannot overflow int.
    v = static_cast<std::int32_t>(r[10] | r[11] << 8 | r[12] << 16 | static_cast<std::uint32_t>(r[13]) << 24);
    return true;
}

class RefServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RefServer::Available()) GTEST_SKIP() << "reference server not built";
        HostTimings t;
        t.negotiateAnswerMs = 500;
        // The timings are process-wide defaults, so TearDown puts them back for later tests.
        KexoLibHost::SetDefaultTimings(t);
    }
    void TearDown() override { KexoLibHost::SetDefaultTimings(HostTimings{}); }
};

TEST_F(RefServerTest, RecordTravelsNativelyAndOverHttp) {
    RefServer server;
    ASSERT_GT(server.port(), 0);
    auto host = KexoLibHost::CreatePrivate("127.0.0.1", server.port(), "");
    EXPECT_EQ(host->TestConnection(), ConnectionTest::kAnswered);
    HostReply reply;
    TransportError error;
    ASSERT_TRUE(host->Execute(PinboardRequest("estate.shops"), 10, nullptr, reply, error)) << error.line;
    // The protocol is checked only after a request has gone through on this host.
    EXPECT_EQ(host->protocol(), Protocol::kV3);
    std::int32_t shops = 0;
    ASSERT_TRUE(IntField3(reply.record, shops));
    EXPECT_GT(shops, 0);

    std::vector<std::uint8_t> body;
    // The same request posted over HTTP must report the same count as the native path.
    ASSERT_TRUE(HttpPostRecord("127.0.0.1", server.port(), PinboardRequest("estate.shops"), body));
    std::int32_t again = 0;
    ASSERT_TRUE(IntField3(body, again));
    EXPECT_EQ(again, shops);
}

TEST_F(RefServerTest, EveryFaultModeEndsInAnErrorWithinItsBound) {
    struct Case {
        const char* fault;
        bool ok;
        std::int32_t logicalError;
    };
    // ok is what Execute must return, and logicalError is the value it must leave in error.
    // "digit" and "delay=200" still succeed, and "digit" reports 3.
    const Case cases[] = {
        {"hang", false, 1},   // the receive time-out ends it
        {"close", false, 1},  // read errors, retried, then given up
        {"short", false, 1},
        {"digit", true, 3},
        {"kxer", false, 0},
        {"delay=200", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        RefServer server({"--fault", c.fault});
        ASSERT_GT(server.port(), 0);
        auto host = KexoLibHost::CreatePrivate("127.0.0.1", server.port(), "");
        HostReply reply;
        TransportError error;
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(host->Execute(PinboardRequest("estate.shops"), 2, nullptr, reply, error), c.ok);
        // Each fault, including the hanging server, must end within 8 seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
        EXPECT_EQ(error.logicalError, c.logicalError);
        // A "kxer" answer fails the call but still comes back as an Error reply, with logical
        // error 0.
        if (std::string(c.fault) == "kxer") EXPECT_EQ(reply.kind, HostReply::Kind::Error);
    }
}

TEST_F(RefServerTest, SilentProbeLeavesProtocolTwoAndHttpErrorsGiveEmptyReplies) {
    {
        // A server that never answers the probe leaves the host on protocol 2.
        RefServer server({"--fault", "silent-probe"});
        auto host = KexoLibHost::CreatePrivate("127.0.0.1", server.port(), "");
        EXPECT_EQ(host->Negotiate(), Protocol::kV2);
    }
    // HTTP error statuses still count as a finished post, and the body comes back empty.
    for (const char* fault : {"http500", "http404"}) {
        RefServer server({"--fault", fault});
        std::vector<std::uint8_t> body;
        EXPECT_TRUE(HttpPostRecord("127.0.0.1", server.port(), PinboardRequest("estate.shops"), body));
        EXPECT_TRUE(body.empty()) << fault;
    }
}

}  // namespace
}  // namespace net
