// The grid on the loopback interface (127.0.0.1, time-to-live 1): against a peer played by the test, and
// against the reference server. Each test uses a free port of its own, but the list of servers near you, which
// is the add-in's grid on its fixed port.
#include "net/transport/kexo_lib_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "net/kexo_client.h"
#include "net/transport/discovery_interfaces.h"
#include "net/transport/grid_records_test_util.h"
#include "net/transport/nearby_servers.h"
#include "net/transport/ref_server_test_util.h"
#include "net/transport/server_list.h"
#include "platform/registry.h"
#include "platform/socket.h"

namespace net {
namespace {

using namespace net::testing;
std::string Str(ByteRange r) { return std::string(AsText(r)); }

const std::uint32_t kLoopback = platform::LoopbackAddress();
std::int32_t LoopbackField() { return std::int32_t(LoadU32(reinterpret_cast<const std::uint8_t*>(&kLoopback))); }

// Polls the condition until it holds or 10 s have passed.
bool Eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::uint16_t FreeUdpPort() {
    int error = 0;
    const platform::UdpSocket s = platform::UdpSocket::OpenBound(kLoopback, 0, error);
    return s.LocalPort();
}

// A server played by the test: hears the group on the loopback interface and answers from a socket of its own.
class Peer {
public:
    explicit Peer(std::uint16_t port) {
        int error = 0;
        group_ = platform::UdpSocket::OpenGroupReceiver(GridGroupAddress(), kLoopback, port, error);
        out_ = platform::UdpSocket::OpenBound(kLoopback, 0, error);
    }
    bool ok() const { return group_.valid() && out_.valid(); }

    // The next datagram to the group that starts with prefix (others are skipped), waiting at most 10 s.
    std::optional<std::pair<std::string, platform::UdpEndpoint>> Next(const std::string& prefix) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::vector<std::uint8_t> buffer(kGridMaxDatagram);
        const platform::UdpSocket* sockets[1] = {&group_};
        while (std::chrono::steady_clock::now() < deadline) {
            if (platform::WaitAnyReadable(sockets, 50) != 0) continue;
            std::size_t size = 0;
            platform::UdpEndpoint from;
            if (group_.Receive(buffer, size, from) != platform::UdpReceive::Datagram) continue;
            std::string d(reinterpret_cast<const char*>(buffer.data()), size);
            if (d.compare(0, prefix.size(), prefix) == 0) return std::make_pair(d, from);
        }
        return std::nullopt;
    }
    void Send(const platform::UdpEndpoint& to, const std::string& datagram) { ASSERT_TRUE(out_.SendTo(to, B(datagram))); }
    platform::UdpEndpoint address() const { return {kLoopback, out_.LocalPort()}; }

private:
    platform::UdpSocket group_, out_;
};

const std::string kIdrp = Rec("IDRP", T(6, "Veltrana Server") + T(7, "127.0.0.1:8080") + T(11, "1") +
                                          T(20, "vts-server") + E(22, 2) + E(23, 3));

TEST(KexoLibGrid, ServersThatAnnounceThemselvesBecomeNodes) {
    const std::uint16_t port = FreeUdpPort();
    Peer peer(port);
    ASSERT_TRUE(peer.ok());
    KexoLibGrid grid(port, {kLoopback});
    EXPECT_EQ(grid.ReadyListeners(), 1);
    const auto probe = peer.Next("KEXOIDQY");  // every listener probes when it starts
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->first, "KEXOIDQY");
    const platform::UdpEndpoint client = probe->second;
    EXPECT_EQ(client.addressNetOrder, kLoopback);

    // Hostile datagrams first; the listener reads them in order, so once the last good one is in, they were seen.
    peer.Send(client, "KEX");
    peer.Send(client, "XEXO" + kIdrp);
    peer.Send(client, "KEXO" + kIdrp.substr(0, kIdrp.size() - 1));  // length larger than the datagram
    peer.Send(client, "KEXO" + Rec("IDRP", S(6, std::string(300, 'n')) + T(11, "1")));
    peer.Send(client, "KEXO" + kIdrp);
    ASSERT_TRUE(Eventually([&] { return grid.NodeCount() >= 2; }));
    auto nodes = grid.Nodes();
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].name, std::string(255, 'n'));
    EXPECT_EQ(nodes[1].name, "Veltrana Server");
    EXPECT_EQ(nodes[1].sender, peer.address());
    EXPECT_EQ(nodes[1].text4, "vts-server");
    EXPECT_TRUE(nodes[1].IsGrid());
    EXPECT_TRUE(nodes[1].IsAlive());
    EXPECT_EQ(nodes[1].AddressText(), "127.0.0.1");
    // A new node is greeted on the group.
    EXPECT_TRUE(peer.Next("KEXOPIND"));

    // The same server again (other mode) updates its node; a sentinel shows it was read.
    peer.Send(client, "KEXO" + Rec("IDRP", T(6, "Veltrana Server") + T(11, "1") + E(22, 3)));
    peer.Send(client, "KEXO" + Rec("IDRP", T(6, "Sentinel") + T(11, "1")));
    ASSERT_TRUE(Eventually([&] { return grid.NodeCount() >= 3; }));
    nodes = grid.Nodes();
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[1].mode, 3);
    EXPECT_EQ(nodes[2].name, "Sentinel");

    EXPECT_EQ(grid.Probe(), 1);
    EXPECT_TRUE(peer.Next("KEXOIDQY"));
}

TEST(KexoLibGrid, ARequestTakesOnlyItsOwnReply) {
    const std::uint16_t port = FreeUdpPort();
    Peer peer(port);
    ASSERT_TRUE(peer.ok());
    KexoLibGrid grid(port, {kLoopback});
    const std::string record = Rec("PINB", T(19, "estate.shops"));
    auto answer = std::async(std::launch::async, [&] { return grid.Request(B(record), 60000); });

    const auto request = peer.Next("KEXOQRYR");
    ASSERT_TRUE(request);
    KexoLibClient fields;
    const std::string recordBytes = request->first.substr(4);
    fields.AttachTxBuffer(recordBytes.data(), recordBytes.size(), true);
    std::int32_t number = 0, address = 0;
    std::string inner;
    ASSERT_TRUE(fields.GetInt(1, number));
    ASSERT_TRUE(fields.GetInt(2, address));
    ASSERT_TRUE(fields.GetText(3, 0, inner, false));
    EXPECT_NE(number, 0);
    EXPECT_EQ(address, LoopbackField());  // the sending interface, as the server echoes it
    EXPECT_EQ(inner, record);

    const auto reply = [&](std::int32_t n, std::int32_t a, const std::string& answerRecord) {
        return "KEXO" + Rec("QRPL", E(1, n) + E(2, a) + T(3, answerRecord));
    };
    const platform::UdpEndpoint client = request->second;
    peer.Send(client, reply(number, 0x01FEFE0A, Rec("PINR", E(3, 1))));  // for the interface 10.254.254.1
    peer.Send(client, reply(number + 1, LoopbackField(), Rec("PINR", E(3, 2))));  // an unknown request
    peer.Send(client, reply(number, LoopbackField(), Rec("PINR", E(3, 16))));
    peer.Send(client, reply(number, LoopbackField(), Rec("PINR", E(3, 4))));  // a second server: too late
    const auto got = answer.get();
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(got->begin(), got->end()), Rec("PINR", E(3, 16)));
}

TEST(KexoLibGrid, LimitsAndNoListeners) {
    const std::uint16_t port = FreeUdpPort();
    Peer peer(port);
    ASSERT_TRUE(peer.ok());
    KexoLibGrid grid(port, {kLoopback, kLoopback});  // each address once
    EXPECT_EQ(grid.Interfaces().size(), 1u);
    const std::string large = Rec("PINB", S(19, std::string(7987, 'x')));  // 8001 bytes: refused
    EXPECT_FALSE(grid.Request(B(large), 60000));
    EXPECT_EQ(grid.SendToAll(B(large)), 0);
    const std::string largest = Rec("PINB", S(19, std::string(7986, 'x')));  // 8000 bytes
    ASSERT_EQ(largest.size(), 8000u);
    EXPECT_EQ(grid.SendToAll(B(largest)), 1);
    const auto sent = peer.Next("KEXOPINB");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->first, "KEXO" + largest);
    EXPECT_FALSE(grid.Request(B(Rec("PINB", "")), 0));  // nobody answers at once

    KexoLibGrid none(port, {});
    EXPECT_EQ(none.ReadyListeners(), 0);
    EXPECT_EQ(none.Probe(), 0);
    EXPECT_EQ(none.SendToAll(B(Rec("PINB", ""))), 0);
    EXPECT_FALSE(none.Request(B(Rec("PINB", "")), 60000));  // nothing sent: no wait
}

TEST(KexoLibGrid, IndicationsGoToTheHandler) {
    const std::uint16_t port = FreeUdpPort();
    Peer peer(port);
    ASSERT_TRUE(peer.ok());
    std::promise<std::string> seen;
    KexoLibGrid grid(port, {kLoopback}, [&](ByteRange record, const platform::UdpEndpoint&) {
        static std::atomic<bool> once{false};
        if (!once.exchange(true)) seen.set_value(Str(record));
    });
    const auto probe = peer.Next("KEXOIDQY");
    ASSERT_TRUE(probe);
    const std::string rind = Rec("RIND", T(1, "x"));
    peer.Send(probe->second, "KEXO" + rind + "junk after the record");
    auto future = seen.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(future.get(), rind);
}

// The reference server on the loopback interface: it answers the grid's probe on both of its ports and answers
// a pinboard request sent over the grid.
TEST(KexoLibGrid, ReferenceServerAnnouncesAndAnswers) {
    if (!testing::RefServer::Available()) GTEST_SKIP() << "reference server not built";
    testing::RefServer server({"--discovery-port", "0", "--grid-port", "0"});
    ASSERT_NE(server.port(), 0);
    const std::string line = server.ReadLine();
    unsigned discoveryPort = 0, gridPort = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "discovery on udp ports %u (announcements) and %u", &discoveryPort, &gridPort), 2)
        << line;

    KexoLibGrid discovery(static_cast<std::uint16_t>(discoveryPort), {kLoopback});
    KexoLibGrid grid(static_cast<std::uint16_t>(gridPort), {kLoopback});
    ASSERT_TRUE(Eventually([&] { return discovery.NodeCount() >= 1 && grid.NodeCount() >= 1; }));
    const KexoLibGridNode listed = discovery.Nodes().front();
    EXPECT_EQ(listed.name, "Veltrana Server");
    EXPECT_EQ(listed.text2, "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_TRUE(listed.IsAutomatic());
    EXPECT_FALSE(listed.IsGrid());
    EXPECT_EQ(listed.AddressText(), "127.0.0.1");
    EXPECT_TRUE(grid.Nodes().front().IsGrid());

    KexoLibClient pinb;
    pinb.BeginRecord("PINB");
    pinb.AddString(19, "estate.shops");
    pinb.AddString(20, "");
    pinb.AddInt(32, 1);
    pinb.AddInt(27, 141);
    const auto answer = grid.Request(pinb.TxRecord(), 10000);
    ASSERT_TRUE(answer);
    EXPECT_EQ(std::string(answer->begin(), answer->end()), Rec("PINR", E(3, 16)));
}

// The list the server dialog shows: the add-in's own grid on port 8310, listening where the setting says (here
// the loopback interface), with a reference server announcing itself on the same port.
TEST(NearbyServers, ListsTheServersThatAnswerTheProbe) {
    if (!testing::RefServer::Available()) GTEST_SKIP() << "reference server not built";
    const auto dir = std::filesystem::path(::testing::TempDir()) / "nearby_servers";
    std::filesystem::remove_all(dir);
    ::setenv("VELTRANA_REGISTRY", (dir / "registry").string().c_str(), 1);
    ASSERT_TRUE(platform::RegistryWriteString(platform::Hive::CurrentUser, kSettingsKey, kDiscoveryInterfacesValue,
                                              "127.0.0.1"));
    testing::RefServer server;  // the fixed discovery ports, shared through address reuse
    ASSERT_NE(server.port(), 0);
    const std::string ports = server.ReadLine();
    if (ports.find("udp ports 8310 ") == std::string::npos) GTEST_SKIP() << "port 8310 not available: " << ports;

    EXPECT_EQ(SearchNearbyServers(), 1);
    const std::string address = "127.0.0.1:" + std::to_string(server.port());
    std::vector<KexoLibGridNode> found;
    ASSERT_TRUE(Eventually([&] {
        found = NearbyServers();
        for (const auto& n : found) {
            if (n.text2 == address) return true;  // this test's server (others may announce themselves too)
        }
        return false;
    }));
    const auto ours = std::find_if(found.begin(), found.end(), [&](const auto& n) { return n.text2 == address; });
    EXPECT_EQ(ours->name, "Veltrana Server");
    EXPECT_EQ(ours->AddressText(), "127.0.0.1");
    EXPECT_TRUE(ours->IsAutomatic());
    EXPECT_FALSE(ours->IsGrid());
    EXPECT_TRUE(GridNode(0, 0));  // over every grid
    EXPECT_TRUE(GridNode(KexoLibGrid::kDiscoveryPort, 0));
    ::unsetenv("VELTRANA_REGISTRY");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace net
