/*
 * Tests request execution on top of KexoLibHost: PinboardQuery answering from the host's cache and
 * the rules for storing answers, the option field and the protocol mark added at execute, how
 * ExecuteClient maps an error reply or a missing host into the error block, the password staying
 * out of the trace file, and a run against the reference server when one is built. CountingServer
 * scripts each connection and keeps the last request it saw, and Spec gives each test a shared
 * host of its own.
 */
#include "net/transport/query_requests.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "net/transport/client_execute.h"
#include "net/transport/fake_server_test_util.h"
#include "net/transport/ref_server_test_util.h"
#include "net/transport/transport_settings.h"

namespace net {
namespace {

using testing::FakeServer;
using testing::IntField;
using testing::Peer;
using testing::Record;

// Answers the probe with `probe`, then every request with a "PINR" holding field 3 = 7, remembering
// the last request.
struct CountingServer {
    // Answering "KEXC" puts the host on protocol 3, so MarkForProtocol adds field 23 to requests.
    std::string probe = "KEXO";
    std::string answer = Record("PINR", IntField(3, 7));
    std::atomic<int> requests{0};
    std::mutex m;
    std::string last;

    void operator()(Peer& p) {
        std::string first = p.Read(4);
        // Probe connections end after the answer.
        if (first == "KEX?") {
            p.Write(probe);
            return;
        }
        // Discards the four extra greeting bytes of protocol 3 before the login record.
        if (first == "KEXC") p.Read(4);
        p.ReadRecord();
        for (;;) {
            std::string r = p.ReadRecord();
            // A read shorter than a header means the client went away.
            if (r.size() < 8) return;
            {
                std::lock_guard<std::mutex> g(m);
                // Written by the server thread and read through Last under the same mutex.
                last = r;
            }
            ++requests;
            p.Write(answer);
        }
    }
    std::string Last() {
        std::lock_guard<std::mutex> g(m);
        return last;
    }
};

std::string Spec(std::uint16_t port) {
    // Its own counter, starting at 5000, keeps each test's shared host separate from those of
    // other tests.
    static std::atomic<int> group{5000};
    return "host(127.0.0.1:" + std::to_string(port) + ") group(" + std::to_string(group++) + ")";
}

TEST(PinboardQuery, CacheableAnswersComeFromTheCacheUntilCleared) {
    CountingServer script;
    FakeServer server(std::ref(script));
    KexoLibHost* host = KexoLibHost::FindOrCreate(Spec(server.port()), "");
    // A fresh query each time builds the same request bytes, which is what the cache matches on.
    auto ask = [&](bool& fromCache) {
        PinboardQuery q(host, "ppin3");
        q.SetPinboardName("estate.shops");
        q.MarkCacheable();
        KexoLibErrorBlock error;
        EXPECT_EQ(q.Execute(error, &fromCache), 1);
        std::int32_t v = 0;
        EXPECT_TRUE(q.client().GetInt(3, v));
        EXPECT_EQ(v, 7);
    };
    bool fromCache = true;
    ask(fromCache);
    EXPECT_FALSE(fromCache);
    ask(fromCache);
    EXPECT_TRUE(fromCache);
    EXPECT_EQ(script.requests.load(), 1);
    // One hit after one stored answer.
    EXPECT_EQ(host->cache().HitTotal(), 1);

    host->cache().Clear();  // "Clear Cache"
    // After Clear, the hit total reads -1.
    EXPECT_EQ(host->cache().HitTotal(), -1);
    ask(fromCache);
    EXPECT_FALSE(fromCache);
    EXPECT_EQ(script.requests.load(), 2);
    host->CloseSocket();
}

TEST(PinboardQuery, OnlyCacheableQueriesAreStoredAndLargeOnesNever) {
    CountingServer script;
    FakeServer server(std::ref(script));
    KexoLibHost* host = KexoLibHost::FindOrCreate(Spec(server.port()), "");
    KexoLibErrorBlock error;
    for (int i = 0; i < 2; ++i) {
        PinboardQuery plain(host, "ppin3");  // mode 0: looks up, never stores
        plain.SetPinboardName("a");
        EXPECT_EQ(plain.Execute(error), 1);
    }
    EXPECT_EQ(script.requests.load(), 2);
    std::string big(8193 - 8 - 2 - 4, 'x');  // with its header and "s" field head: 8193 bytes
    for (int i = 0; i < 2; ++i) {
        PinboardQuery large(host, "ppin3");
        large.SetText(21, big);
        large.MarkCacheable();
        // An 8193-byte request is never stored, even when marked cacheable, so both rounds reach
        // the server.
        ASSERT_EQ(large.client().TxBuffer().size(), 8193u);
        EXPECT_EQ(large.Execute(error), 1);
    }
    EXPECT_EQ(script.requests.load(), 4);
    // Still -1: neither plain nor large queries left anything in the cache.
    EXPECT_EQ(host->cache().HitTotal(), -1);
    host->CloseSocket();
}

TEST(PinboardQuery, OptionValueProtocolMarkAndTimeOut) {
    CountingServer script;
    script.probe = "KEXC";
    FakeServer server(std::ref(script));
    KexoLibHost* host = KexoLibHost::FindOrCreate(Spec(server.port()), "");
    PinboardQuery q(host, "ppin3");
    EXPECT_EQ(q.client().receiveTimeoutSeconds(), WorksheetReceiveTimeoutSeconds());
    EXPECT_EQ(WorksheetReceiveTimeoutSeconds(), kDefaultWorksheetReceiveTimeout);
    q.SetPinboardName("a");
    q.SetOptionValue(5);
    KexoLibErrorBlock error;
    ASSERT_EQ(q.Execute(error), 1);
    KexoLibClient sent;
    std::string last = script.Last();
    // Parses the captured request bytes so the fields actually sent can be read back.
    sent.AttachTxBuffer(last.data(), last.size(), true);
    std::int32_t v = 0;
    EXPECT_TRUE(sent.GetInt(32, v));
    EXPECT_EQ(v, 5);
    // Field 23 = 2 shows the protocol 3 mark was added because the probe answered "KEXC".
    EXPECT_TRUE(sent.GetInt(23, v));
    EXPECT_EQ(v, 2);
    host->CloseSocket();
}

TEST(ClientExecute, ErrorReplyAndMissingHost) {
    CountingServer script;
    // The fields of the error record land in LogicalError, BaseError and OsError: 6, 77 and 10061.
    script.answer = Record("KXER", IntField(1, 6) + IntField(2, 77) + IntField(3, 10061));
    FakeServer server(std::ref(script));
    auto host = KexoLibHost::CreatePrivate("127.0.0.1", server.port(), "");
    host->set_protocol(Protocol::kV2);
    KexoLibClient c;
    c.BeginRecord("PINB");
    c.AttachHost(host.get());
    KexoLibErrorBlock error;
    EXPECT_EQ(ExecuteClient(c, error), 0);
    EXPECT_EQ(error.LogicalError, 6);
    EXPECT_EQ(error.BaseError, 77);
    EXPECT_EQ(error.OsError, 10061);

    // With no host attached, ExecuteClient fails with logical error 4 and a matching description.
    KexoLibClient lonely;
    lonely.BeginRecord("PINB");
    KexoLibErrorBlock e2;
    EXPECT_EQ(ExecuteClient(lonely, e2), 0);
    EXPECT_EQ(e2.LogicalError, 4);
    EXPECT_NE(e2.Describe().find("No Host has been specified"), std::string::npos);
}

TEST(ClientExecute, TraceFileNeverShowsThePassword) {
    CountingServer script;
    FakeServer server(std::ref(script));
    KexoLibAuthoriseRequest credentials;
    credentials.SetUserName("ann");
    credentials.SetPassword("TopSecretPw");
    KexoLibHost* host = KexoLibHost::FindOrCreate(Spec(server.port()), credentials);
    // Tracing writes to kexoclienttrace.txt in the working directory; the send lines and tick
    // counts must appear there, the password never.
    host->set_trace(true);
    KexoLibClient c;
    c.BeginRecord("PINB");
    c.AddString(19, "estate.shops");
    c.AttachHost(host);
    KexoLibErrorBlock error;
    ASSERT_EQ(ExecuteClient(c, error), 1);
    // Tracing is switched off and the socket closed before the file is read.
    host->set_trace(false);
    host->CloseSocket();
    std::ifstream in("kexoclienttrace.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Client Sending"), std::string::npos);
    EXPECT_NE(text.find("Elapsed Ticks: "), std::string::npos);
    EXPECT_EQ(text.find("TopSecretPw"), std::string::npos);
}

TEST(PinboardQuery, ReferenceServerAnswersNativelyThenFromTheCache) {
    // Skipped when the reference server is not available.
    if (!testing::RefServer::Available()) GTEST_SKIP() << "reference server not built";
    testing::RefServer server;
    ASSERT_GT(server.port(), 0);
    KexoLibHost* host = KexoLibHost::FindOrCreate(Spec(server.port()), "");
    std::int32_t first = -1;
    for (bool expectCached : {false, true}) {
        PinboardQuery q(host, "ppin3");
        q.SetPinboardName("estate.shops");
        q.MarkCacheable();
        KexoLibErrorBlock error;
        // Starts opposite to the expected value, so the check below proves Execute set the flag
        // itself.
        bool fromCache = !expectCached;
        ASSERT_EQ(q.Execute(error, &fromCache), 1) << error.Describe();
        EXPECT_EQ(fromCache, expectCached);
        EXPECT_EQ(q.client().AnswerType(), "PINR");
        std::int32_t shops = 0;
        ASSERT_TRUE(q.client().GetInt(3, shops));
        if (first < 0) first = shops;
        EXPECT_EQ(shops, first);
    }
    EXPECT_GT(first, 0);
    // The reference server answers the probe as protocol 3.
    EXPECT_EQ(host->protocol(), Protocol::kV3);
    host->CloseSocket();
}

}  // namespace
}  // namespace net
