/*
 * Tests KexoLibHost end to end against scripted local servers: probing that picks protocol 2 or 3,
 * then greeting, login and request exchanges on one connection, reply framing, reconnect and retry
 * limits, how shared hosts are matched, which channels worksheet specs may use, the disk channel,
 * the grid host with discovery off, and connection-test codes. Each test runs a FakeServer that
 * calls a script object, such as NativeServer, once per accepted connection. SetUp shortens the
 * process-wide default timings so silent servers fail fast, and TearDown puts the defaults back
 * for later tests.
 */
#include "net/transport/kexo_lib_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "net/transport/discovery_interfaces.h"
#include "net/transport/fake_server_test_util.h"
#include "net/transport/server_list.h"
#include "platform/registry.h"

namespace net {
namespace {

using testing::ClosedPort;
using testing::FakeServer;
using testing::IntField;
using testing::Peer;
using testing::Record;

// Views the string's bytes as a span without copying, so the string must outlive the call; the
// tests pass temporaries straight into Execute, which live until the full expression ends.
std::span<const std::uint8_t> B(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Copies reply bytes into a string so they can be compared with the output of Record(...).
std::string Text(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Every test gets hosts of its own: a fresh group keeps shared hosts apart.
std::string Spec(std::uint16_t port) {
    // Starts at 1000 and rises on every call (group(1000), group(1001), …), so FindOrCreate never
    // hands a test a shared host that an earlier test left connected.
    static std::atomic<int> group{1000};
    return "host(127.0.0.1:" + std::to_string(port) + ") group(" + std::to_string(group++) + ")";
}

// Plays one of our servers: answers the probe with `probeAnswer`, takes the greeting and login, then
// answers each request with `answer(request)` until the client goes away.
struct NativeServer {
    // The reply to a "KEX?" probe: "KEXO" leads the host to protocol 2 and "KEXC" to protocol 3,
    // and empty means the server stays silent.
    std::string probeAnswer = "KEXO";
    std::function<std::string(const std::string&)> answer;
    std::atomic<int> requests{0};
    // The server thread writes these under m; the test reads them under the same lock after
    // closing the socket.
    std::string greeting, login;
    std::mutex m;

    void operator()(Peer& p) {
        // A probe arrives on its own connection, so after answering it the session ends; any other
        // first four bytes are the greeting.
        std::string first = p.Read(4);
        if (first == "KEX?") {
            if (probeAnswer.empty()) {
                p.Drain();  // keeps the connection open without a word
            } else {
                p.Write(probeAnswer);
            }
            return;
        }
        // The protocol 3 greeting is eight bytes long, "KEXC" plus four more, so it is read in
        // full before the login record.
        if (first == "KEXC") first += p.Read(4);
        std::string lgin = p.ReadRecord();
        {
            std::lock_guard<std::mutex> g(m);
            greeting = first;
            login = lgin;
        }
        for (;;) {
            std::string request = p.ReadRecord();
            // A read shorter than the 8-byte record header means the client closed the connection,
            // so the session ends.
            if (request.size() < 8) return;
            ++requests;
            std::string reply = answer(request);
            // An empty reply sends nothing, which lets tests model a server that never answers.
            if (!reply.empty()) p.Write(reply);
        }
    }
};

class HostTest : public ::testing::Test {
protected:
    // Probe and test answers wait only 300 ms, so tests against silent servers end quickly.
    void SetUp() override {
        HostTimings t;
        t.negotiateAnswerMs = 300;
        t.testAnswerMs = 300;
        t.connectMs = 2000;
        KexoLibHost::SetDefaultTimings(t);
    }
    void TearDown() override { KexoLibHost::SetDefaultTimings(HostTimings{}); }
};

TEST_F(HostTest, ExecuteGreetsLogsInAndReadsTheAnswer) {
    NativeServer script;
    script.answer = [](const std::string&) { return Record("PINR", IntField(3, 42)); };
    // Passed by reference so the test can read the counters afterwards; script is declared first
    // so it outlives the server.
    FakeServer server(std::ref(script));
    KexoLibHost* host = KexoLibHost::FindOrCreate(Spec(server.port()), "");
    ASSERT_NE(host, nullptr);
    HostReply reply;
    TransportError error;
    // Without a set protocol the host probes first; the server's "KEXO" answer is what makes the
    // protocol check below expect kV2.
    ASSERT_TRUE(host->Execute(B(Record("PINB", IntField(19, 1))), 5, nullptr, reply, error));
    EXPECT_EQ(reply.kind, HostReply::Kind::Record);
    EXPECT_EQ(Text(reply.record), Record("PINR", IntField(3, 42)));
    EXPECT_EQ(host->protocol(), Protocol::kV2);
    // The connection stays open for the next request.
    ASSERT_TRUE(host->Execute(B(Record("PINB", IntField(19, 2))), 5, nullptr, reply, error));
    EXPECT_EQ(script.requests.load(), 2);
    // Closing ends the server's read loop before the greeting and login are inspected.
    host->CloseSocket();
    std::lock_guard<std::mutex> g(script.m);
    EXPECT_EQ(script.greeting, "KEXO");
    EXPECT_EQ(script.login.substr(0, 4), "LGIN");
}

TEST_F(HostTest, KexcAnswerSelectsProtocolThreeAndItsGreeting) {
    NativeServer script;
    script.probeAnswer = "KEXC";
    script.answer = [](const std::string&) { return Record("PINR"); };
    FakeServer server(std::ref(script));
    KexoLibHost* host = KexoLibHost::FindOrCreate(Spec(server.port()), "");
    HostReply reply;
    TransportError error;
    ASSERT_TRUE(host->Execute(B(Record("PINB")), 5, nullptr, reply, error));
    EXPECT_EQ(host->protocol(), Protocol::kV3);
    EXPECT_EQ(Text(reply.record), Record("PINR"));  // a header-only record is an 8-byte reply
    host->CloseSocket();
    std::lock_guard<std::mutex> g(script.m);
    // Built with an explicit length because the embedded zero bytes would end a C string literal
    // early.
    EXPECT_EQ(script.greeting, std::string("KEXC\x01\0\0\0", 8));
}

TEST_F(HostTest, UnansweredProbeLeavesProtocolTwo) {
    NativeServer script;
    script.probeAnswer = "";  // accepts, reads "KEX?", says nothing
    FakeServer server(std::ref(script));
    // CreatePrivate returns an owning handle that is not shared; with port 0 the port comes from
    // the spec.
    auto host = KexoLibHost::CreatePrivate(Spec(server.port()), 0, "");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(host->Negotiate(), Protocol::kV2);
    // The bound shows Negotiate gives up after the short answer wait from SetUp instead of hanging
    // on a silent server.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(HostTest, SecondHostKeywordIsTriedAfterAConnectionError) {
    NativeServer script;
    script.answer = [](const std::string&) { return Record("PINR"); };
    FakeServer server(std::ref(script));
    // The first host keyword points at a closed port, so connecting fails and Execute goes on to
    // the second keyword, where the server listens.
    std::string spec = "host(127.0.0.1:" + std::to_string(ClosedPort()) + ") host(127.0.0.1:" +
                       std::to_string(server.port()) + ") group(7)";
    auto host = KexoLibHost::CreatePrivate(spec, 0, "");
    HostReply reply;
    TransportError error;
    ASSERT_TRUE(host->Execute(B(Record("PINB")), 5, nullptr, reply, error));
    EXPECT_EQ(Text(reply.record), Record("PINR"));
}

TEST_F(HostTest, NoServerAtAllFailsWithHostOffline) {
    auto host = KexoLibHost::CreatePrivate("127.0.0.1:" + std::to_string(ClosedPort()), 0, "");
    HostReply reply;
    TransportError error;
    EXPECT_FALSE(host->Execute(B(Record("PINB")), 5, nullptr, reply, error));
    // A refused connection reports logical error 1, base error kSocketConnect, the line "socket
    // connect" and the kNoConnection status bit.
    EXPECT_EQ(error.logicalError, 1);
    EXPECT_EQ(error.baseError, TransportError::kSocketConnect);
    EXPECT_EQ(error.line, "socket connect");
    EXPECT_NE(reply.status & HostReply::kNoConnection, 0u);
}

TEST_F(HostTest, DigitHeaderMeansOnlineButNotOurProtocol) {
    // Reads the greeting, login and request, then answers with a text line that starts with digits
    // instead of a record.
    FakeServer server([](Peer& p) {
        p.Read(4);
        p.ReadRecord();
        p.ReadRecord();
        p.Write("4042 Not here\r\n\r\n");
        p.Drain();
    });
    auto host = KexoLibHost::CreatePrivate("127.0.0.1", server.port(), "");
    // Setting the protocol skips the probe, so this script, which cannot answer "KEX?", sees only
    // the greeting connection.
    host->set_protocol(Protocol::kV2);
    HostReply reply;
    TransportError error;
    // Execute still succeeds: the reply is flagged notKexo, logical error 3 is set, and the host
    // drops the connection.
    EXPECT_TRUE(host->Execute(B(Record("PINB")), 5, nullptr, reply, error));
    EXPECT_TRUE(reply.notKexo);
    EXPECT_EQ(error.logicalError, 3);
    EXPECT_FALSE(host->connected());
}

TEST_F(HostTest, NoReplyOptionReturnsWithoutReading) {
    NativeServer script;
    script.answer = [](const std::string&) { return std::string(); };  // never answers
    FakeServer server(std::ref(script));
    auto host = KexoLibHost::CreatePrivate("127.0.0.1", server.port(), "");
    host->set_protocol(Protocol::kV2);
    ExchangeOptions options;
    options.flags = ExchangeOptions::kNoReply;
    HostReply reply;
    TransportError error;
    auto start = std::chrono::steady_clock::now();
    // With kNoReply, Execute returns right after sending, so the never-answering server cannot
    // stall it, and the reply kind stays None.
    EXPECT_TRUE(host->Execute(B(Record("PINB")), -1, &options, reply, error));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(reply.kind, HostReply::Kind::None);
}

TEST_F(HostTest, ReceiveTimeOutClosesTheSocketAndFails) {
    NativeServer script;
    script.answer = [](const std::string&) { return std::string(); };
    FakeServer server(std::ref(script));
    auto host = KexoLibHost::CreatePrivate("127.0.0.1", server.port(), "");
    host->set_protocol(Protocol::kV2);
    HostReply reply;
    TransportError error;
    // A wait of 1 against a silent server fails with the kTimedOut bit, and the socket is closed
    // so the next Execute reconnects.
    EXPECT_FALSE(host->Execute(B(Record("PINB")), 1, nullptr, reply, error));
    EXPECT_NE(reply.status & HostReply::kTimedOut, 0u);
    EXPECT_FALSE(host->connected());
}

TEST_F(HostTest, ReplyFraming) {
    struct Case {
        const char* name;
        std::string stream;
        bool ok;
        HostReply::Kind kind;
        std::string record;
    };
    // A 9000-byte column record sits before the answer, showing that skipped records of this size
    // are read through and are not rejected by the length cap.
    std::string big(9000, 'c');
    std::vector<Case> cases = {
        {"progress and columns are skipped", Record("ROWA", "xx") + Record("COLD", big) + Record("PINR", IntField(3, 1)),
         true, HostReply::Kind::Record, Record("PINR", IntField(3, 1))},
        {"end of data with fields", Record("QEOF", IntField(1, 5)), true, HostReply::Kind::EndOfData,
         Record("QEOF", IntField(1, 5))},
        {"bare end of data", Record("QEOF"), true, HostReply::Kind::None, ""},
        {"error reply", Record("KXER", IntField(1, 2)), false, HostReply::Kind::Error, Record("KXER", IntField(1, 2))},
        {"array", Record("ARAY", IntField(2, 0)), true, HostReply::Kind::Array, Record("ARAY", IntField(2, 0))},
        {"other type", Record("DMRD"), true, HostReply::Kind::Record, Record("DMRD")},
        {"length below a header", std::string("PINR\x04\0\0\0", 8), false, HostReply::Kind::None, ""},
        {"length beyond the cap", std::string("PINR\xff\xff\xff\x7f", 8), false, HostReply::Kind::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeServer script;
        // Captures c by reference; c lives for the whole iteration, and each iteration gets its
        // own server and host.
        script.answer = [&](const std::string&) { return c.stream; };
        FakeServer server(std::ref(script));
        auto host = KexoLibHost::CreatePrivate("127.0.0.1", server.port(), "");
        host->set_protocol(Protocol::kV2);
        HostReply reply;
        TransportError error;
        EXPECT_EQ(host->Execute(B(Record("PINB")), 5, nullptr, reply, error), c.ok);
        EXPECT_EQ(reply.kind, c.kind);
        EXPECT_EQ(Text(reply.record), c.record);
    }
}

TEST_F(HostTest, ReadErrorsReconnectAndGiveUpAfterThreeRetries) {
    // Each connection takes greeting, login and the request, then closes without answering.
    FakeServer server([](Peer& p) {
        p.Read(4);
        p.ReadRecord();
        p.ReadRecord();
    });
    auto host = KexoLibHost::CreatePrivate("127.0.0.1", server.port(), "");
    host->set_protocol(Protocol::kV2);
    HostReply reply;
    TransportError error;
    EXPECT_FALSE(host->Execute(B(Record("PINB")), 5, nullptr, reply, error));
    EXPECT_EQ(error.line, "header receive");
    // One first attempt plus three retries gives four connections, and the last failure is
    // reported as "header receive".
    EXPECT_EQ(server.connections(), 4);
}

TEST_F(HostTest, SharedHostsMatchOnHostPortAndGroup) {
    // No connection is made here; matching uses host, port and group, and "Nine" and "nine" give
    // the same host.
    KexoLibHost* a = KexoLibHost::FindOrCreate("host(shared-a:81) group(Nine)", "");
    EXPECT_EQ(KexoLibHost::FindOrCreate("host(shared-a:81) group(nine)", ""), a);
    EXPECT_NE(KexoLibHost::FindOrCreate("host(shared-a:81) group(ten)", ""), a);
    EXPECT_NE(KexoLibHost::FindOrCreate("host(shared-a:82) group(nine)", ""), a);
    // The plain spec "grid" resolves to the single grid host on kGridPort.
    EXPECT_EQ(KexoLibHost::FindOrCreate("grid", ""), KexoLibHost::GridHost());
    EXPECT_EQ(KexoLibHost::GridHost()->port(), KexoLibHost::kGridPort);
    // A private host is never taken from the shared set, and the explicit port 99 replaces the
    // spec's 81.
    auto p = KexoLibHost::CreatePrivate("host(shared-a:81) group(nine)", 99, "");
    EXPECT_TRUE(p->is_private());
    EXPECT_EQ(p->port(), 99);
}

// For specs that come from a worksheet, any disk, email, dmeg or file keyword makes FindOrCreate
// return null; a plain host spec is still accepted.
TEST_F(HostTest, WorksheetSpecificationsCannotUseFileOrMailChannels) {
    EXPECT_EQ(KexoLibHost::FindOrCreate("host(x) disk(/tmp/evil.bin) group(1)", "", SpecSource::Worksheet), nullptr);
    EXPECT_EQ(KexoLibHost::FindOrCreate("host(x) email(a@b) group(1)", "", SpecSource::Worksheet), nullptr);
    EXPECT_EQ(KexoLibHost::FindOrCreate("host(x) dmeg(h) group(1)", "", SpecSource::Worksheet), nullptr);
    EXPECT_EQ(KexoLibHost::FindOrCreate("host(x) file(f) group(1)", "", SpecSource::Worksheet), nullptr);
    EXPECT_NE(KexoLibHost::FindOrCreate("host(x:5) group(1)", "", SpecSource::Worksheet), nullptr);
}

TEST_F(HostTest, DiskChannelAppendsTheRecord) {
    std::string path = ::testing::TempDir() + "disk_channel.bin";
    // Removes a file left by an earlier run, because the channel appends, which would spoil the
    // expected content.
    std::remove(path.c_str());
    KexoLibHost* host = KexoLibHost::FindOrCreate("host(d:1) disk(" + path + ") group(disk)", "");
    HostReply reply;
    TransportError error;
    ASSERT_TRUE(host->Execute(B(Record("PINB")), 5, nullptr, reply, error));
    ASSERT_TRUE(host->Execute(B(Record("PINB")), 5, nullptr, reply, error));
    std::ifstream in(path, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Two executes leave two records back to back in the file, and nothing is sent over a network.
    EXPECT_EQ(content, Record("PINB") + Record("PINB"));
}

// With discovery off ("none") the grid host has no listener: its requests fail at once, sending nothing.
TEST_F(HostTest, GridRequestsFailCleanly) {
    // Points the registry at a fresh temporary directory through VELTRANA_REGISTRY, so the "none"
    // setting written next affects only this test.
    const auto dir = std::filesystem::path(::testing::TempDir()) / "grid_host_none";
    std::filesystem::remove_all(dir);
    ::setenv("VELTRANA_REGISTRY", (dir / "registry").string().c_str(), 1);
    ASSERT_TRUE(platform::RegistryWriteString(platform::Hive::CurrentUser, kSettingsKey, kDiscoveryInterfacesValue,
                                              "none"));
    // Both the plain request and kGridSendToAll fail with logical error 1 and kNoConnection.
    for (std::uint32_t flags : {0u, kGridSendToAll}) {
        HostReply reply;
        TransportError error;
        ExchangeOptions options;
        options.flags = flags;
        EXPECT_FALSE(KexoLibHost::GridHost()->Execute(B(Record("PINB")), 5, &options, reply, error)) << flags;
        EXPECT_EQ(error.logicalError, 1) << flags;
        EXPECT_EQ(reply.status & HostReply::kNoConnection, HostReply::kNoConnection) << flags;
    }
    HostReply reply;
    TransportError error;
    // A record carrying an 8001-byte field fails with its own line, "grid record too large".
    EXPECT_FALSE(KexoLibHost::GridHost()->Execute(B(Record("PINB", std::string(8001, 'x'))), 5, nullptr, reply, error));
    EXPECT_EQ(error.line, "grid record too large");
    ::unsetenv("VELTRANA_REGISTRY");
    std::filesystem::remove_all(dir);
}

TEST_F(HostTest, ConnectionTestCodes) {
    NativeServer kexo;
    FakeServer good(std::ref(kexo));
    NativeServer silent;
    silent.probeAnswer = "";
    FakeServer quiet(std::ref(silent));
    NativeServer web;
    web.probeAnswer = "HTTP/1.1 400";
    FakeServer other(std::ref(web));
    // Each server type maps to one code: a "KEXO" answer gives kAnswered, silence gives kNoAnswer,
    // another protocol's text gives kOtherAnswer, a closed port gives kCannotConnect, and a spec
    // with no host and port 0 gives kNothingToTest.
    EXPECT_EQ(KexoLibHost::CreatePrivate("127.0.0.1", good.port(), "")->TestConnection(), ConnectionTest::kAnswered);
    EXPECT_EQ(KexoLibHost::CreatePrivate("127.0.0.1", quiet.port(), "")->TestConnection(), ConnectionTest::kNoAnswer);
    EXPECT_EQ(KexoLibHost::CreatePrivate("127.0.0.1", other.port(), "")->TestConnection(), ConnectionTest::kOtherAnswer);
    EXPECT_EQ(KexoLibHost::CreatePrivate("127.0.0.1", ClosedPort(), "")->TestConnection(), ConnectionTest::kCannotConnect);
    EXPECT_EQ(KexoLibHost::CreatePrivate("group(3)", 0, "")->TestConnection(), ConnectionTest::kNothingToTest);
}

}  // namespace
}  // namespace net
