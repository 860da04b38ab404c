// Every native request ends by one deadline, whatever the server does: trickles its answer, never
// answers the probe, stops reading, or another request holds the connection.
#include "net/transport/request_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "net/transport/client_execute.h"
#include "net/transport/fake_server_test_util.h"
#include "net/transport/kexo_lib_host.h"
#include "net/transport/query_requests.h"
#include "net/transport/transport_settings.h"

namespace net {
namespace {

using namespace std::chrono_literals;
using testing::FakeServer;
using testing::IntField;
using testing::Peer;
using testing::Record;

std::span<const std::uint8_t> B(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string FreshSpec(std::uint16_t port) {
    static std::atomic<int> group{5000};
    return "host(127.0.0.1:" + std::to_string(port) + ") group(" + std::to_string(group++) + ")";
}

// Takes the greeting, the login and one request the way our servers do.
void TakeRequest(Peer& p) {
    std::string first = p.Read(4);
    if (first == "KEXC") p.Read(4);
    p.ReadRecord();  // login
    p.ReadRecord();  // the request
}

using Clock = std::chrono::steady_clock;

// The hosts start with the wait bounds the servers expect (30 s for the probe, 15 s to connect): only
// the request's deadline can end these requests early.
class RequestDeadlineTest : public ::testing::Test {
protected:
    void SetUp() override { KexoLibHost::SetDefaultTimings(HostTimings{}); }
};

// A server that sends its answer one byte every 300 ms would take 12 s for this record; a per-read
// time-out never fires. The request ends at its 1 s deadline, as a time-out, with the socket closed.
TEST_F(RequestDeadlineTest, TricklingAnswerEndsAtTheDeadline) {
    FakeServer server([](Peer& p) {
        TakeRequest(p);
        p.Trickle(Record("PINR", std::string(32, 'x')), 300ms);
    });
    auto host = KexoLibHost::CreatePrivate("127.0.0.1", server.port(), "");
    host->set_protocol(Protocol::kV2);
    HostReply reply;
    TransportError error;
    const auto start = Clock::now();
    EXPECT_FALSE(host->Execute(B(Record("PINB")), 1, nullptr, reply, error));
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_NE(reply.status & HostReply::kTimedOut, 0u);
    EXPECT_EQ(error.line, "recv timed out");
    EXPECT_FALSE(host->connected());
}

// A cold connection to a server that never answers "KEX?" (but speaks protocol 2): the probe's own 30 s
// bound would hold the call. The probe gets half of the request's time, protocol 2 is assumed, and the
// request itself is still answered within the deadline.
TEST_F(RequestDeadlineTest, SilentProbeLeavesTimeForTheRequest) {
    FakeServer server([](Peer& p) {
        std::string first = p.Read(4);
        if (first == "KEX?") {
            p.Drain();
            return;
        }
        p.ReadRecord();  // login
        p.ReadRecord();  // the request
        p.Write(Record("PINR", IntField(3, 7)));
        p.Drain();
    });
    auto host = KexoLibHost::CreatePrivate("127.0.0.1", server.port(), "");
    HostReply reply;
    TransportError error;
    const auto start = Clock::now();
    EXPECT_TRUE(host->Execute(B(Record("PINB")), 2, nullptr, reply, error));
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_EQ(host->protocol(), Protocol::kV2);
    EXPECT_EQ(std::string(reply.record.begin(), reply.record.end()), Record("PINR", IntField(3, 7)));
    host->CloseSocket();
}

// A server that stops reading: the request (larger than any socket buffer) cannot be sent. The send
// ends at the deadline instead of blocking until the server goes away.
TEST_F(RequestDeadlineTest, SendToAServerThatStopsReadingEndsAtTheDeadline) {
    FakeServer server([](Peer& p) {
        p.Read(4);
        p.ReadRecord();
        p.StayDeaf(8s);
    });
    auto host = KexoLibHost::CreatePrivate("127.0.0.1", server.port(), "");
    host->set_protocol(Protocol::kV2);
    const std::string big = Record("PINB", std::string(64u << 20, 'b'));
    HostReply reply;
    TransportError error;
    const auto start = Clock::now();
    EXPECT_FALSE(host->Execute(B(big), 1, nullptr, reply, error));
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_NE(reply.status & HostReply::kTimedOut, 0u);
    EXPECT_FALSE(host->connected());
}

// Another request (a background catalogue download on a silent server) holds the host's lock. A request
// for the same host fails at its own deadline instead of queueing behind it, by both roads to the host.
TEST_F(RequestDeadlineTest, BusyHostFailsAtTheDeadline) {
    KexoLibHost* host = KexoLibHost::FindOrCreate(FreshSpec(testing::ClosedPort()), "");
    std::mutex m;
    std::condition_variable cv;
    bool release = false, held = false;
    std::thread holder([&] {
        std::unique_lock<HostLock> busy(host->lock());
        std::unique_lock<std::mutex> g(m);
        held = true;
        cv.notify_all();
        cv.wait_for(g, 8s, [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> g(m);
        cv.wait(g, [&] { return held; });
    }
    SetWorksheetReceiveTimeoutSeconds(1);
    const auto start = Clock::now();
    HostReply reply;
    TransportError error;
    EXPECT_FALSE(host->Execute(B(Record("PINB")), 1, nullptr, reply, error));
    EXPECT_EQ(error.line, "host busy");
    EXPECT_NE(reply.status & HostReply::kTimedOut, 0u);
    PinboardQuery query(host, "ppin3");
    query.SetPinboardName("estate.shops");
    KexoLibErrorBlock block;
    EXPECT_EQ(query.Execute(block), 0);
    EXPECT_EQ(block.LogicalError, 1);
    EXPECT_LT(Clock::now() - start, 5s);
    {
        std::lock_guard<std::mutex> g(m);
        release = true;
    }
    cv.notify_all();
    holder.join();
    SetWorksheetReceiveTimeoutSeconds(kDefaultWorksheetReceiveTimeout);
}

// One call, two requests to a silent server (a catalogue look-up, then the call's own request): both
// share the call's deadline, so the call costs one time-out, not two.
TEST_F(RequestDeadlineTest, RequestsOfOneCallShareItsDeadline) {
    FakeServer server([](Peer& p) {
        TakeRequest(p);
        p.Drain();
    });
    auto host = KexoLibHost::CreatePrivate("127.0.0.1", server.port(), "");
    host->set_protocol(Protocol::kV2);
    const auto start = Clock::now();
    {
        CallDeadlineScope call(1500ms);
        for (int i = 0; i < 2; ++i) {
            KexoLibClient client;
            client.BeginRecord("PINB");
            client.AttachHost(host.get());
            client.SetReceiveTimeout(30);
            KexoLibErrorBlock error;
            EXPECT_EQ(ExecuteClient(client, error), 0) << i;
        }
    }
    EXPECT_LT(Clock::now() - start, 4s);
    EXPECT_FALSE(CurrentCallDeadline().has_value());  // the scope ended with the call
}

TEST(CallDeadlineScope, KeepsTheEarlierDeadlineAndRestoresThePrevious) {
    EXPECT_FALSE(CurrentCallDeadline().has_value());
    const auto soon = StreamClock::now() + 1s;
    {
        CallDeadlineScope outer(soon);
        {
            CallDeadlineScope inner(StreamClock::now() + 60s);
            EXPECT_EQ(CurrentCallDeadline(), soon);
            EXPECT_LE(RequestDeadline(60s), soon);
        }
        EXPECT_EQ(CurrentCallDeadline(), soon);
    }
    EXPECT_FALSE(CurrentCallDeadline().has_value());
    EXPECT_EQ(MillisecondsLeft(StreamClock::now() - 1s), 0);
}

}  // namespace
}  // namespace net
