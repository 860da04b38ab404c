/*
 * Checks the HTTP paths end to end. A posted query goes against the reference server, and the test
 * is skipped when that server is not built. A fetch against a port where nothing listens must
 * produce an ".ERR" reply.
 */
#include "net/transport/client_http.h"

#include <gtest/gtest.h>

#include "net/transport/ref_server_test_util.h"

namespace net {
namespace {

TEST(ClientHttp, PostedPinboardQueryDecodesFromTheReferenceServer) {
    if (!testing::RefServer::Available()) GTEST_SKIP() << "reference server not built";
    testing::RefServer server;
    ASSERT_GT(server.port(), 0);
    auto host = KexoLibHost::CreatePrivate("127.0.0.1", server.port(), "");
    KexoLibClient request, reply;
    request.BeginRecord("PINB");
    request.AddString(19, "estate.shops");
    // A "PINB" record with field 19 naming the pinboard; the answer must be a "PINR" record whose
    // integer field 3 counts more than zero shops.
    ASSERT_TRUE(HttpPost(request, reply, host.get()));
    EXPECT_EQ(reply.AnswerType(), "PINR");
    std::int32_t shops = 0;
    EXPECT_TRUE(reply.GetInt(3, shops));
    EXPECT_GT(shops, 0);
}

TEST(ClientHttp, FailedFetchLeavesAnErrRecord) {
    ServersDef def;
    std::uint16_t port = 0;
    platform::SocketHandle s = platform::TcpListen(platform::LoopbackAddress(), 0, port);
    platform::SocketClose(s);  // nothing listens there now
    def.SetAddress("127.0.0.1:" + std::to_string(port));
    KexoLibClient reply;
    // The refused connection must give kFailed and a reply whose field 20 carries a non-empty
    // failure text.
    EXPECT_EQ(AuthenticatedHttpGet(def, "/echo.bin", reply), AuthenticatedGet::kFailed);
    EXPECT_EQ(reply.AnswerType(), ".ERR");
    std::string text;
    EXPECT_TRUE(reply.GetText(20, 0, text, false));
    EXPECT_FALSE(text.empty());
}

}  // namespace
}  // namespace net
