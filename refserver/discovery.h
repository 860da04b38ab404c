// Local discovery over UDP: the server announces itself ("KEXO" + "IDRP") on the discovery port and the grid port,
// answers the probe "KEXOIDQY" with an announcement, and answers grid requests ("KEXO" + "QRYR") with "KEXO" +
// "QRPL" carrying the reply to the record inside. Each port has two sockets: one on 127.0.0.1 for datagrams sent
// straight to the port, and one bound to the group 239.192.6.99 that joins it on the discovery interfaces only
// (the loopback interface unless --discovery-interface names others) and sends to the group through them. Only
// datagrams from this machine's own addresses are answered, in keeping with a server that listens on 127.0.0.1.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "refserver/exchanges.h"
#include "refserver/net_io.h"
#include "refserver/server_options.h"

namespace refserver {

inline constexpr char kDiscoveryGroup[] = "239.192.6.99";
inline constexpr size_t kMaxDatagram = 8192;  // what clients read at most

// This machine's IPv4 addresses (host byte order), as its interfaces list them.
std::set<uint32_t> LocalIpv4Addresses();

// True when every --discovery-interface address belongs to this machine (one of `local`, or in 127.0.0.0/8);
// otherwise false with `error` naming the first that does not.
bool CheckDiscoveryInterfaces(const ServerOptions& options, const std::set<uint32_t>& local, std::string& error);

// What an announcement says about this server.
struct Announcement {
    uint16_t tcp_port = 0;
    int mode = 0;  // 2: a grid server; 3: available without configuration (not a grid server)
};

std::string AnnouncementDatagram(const Announcement& a);

// The reply to one datagram, or empty for none. `login_required` answers grid requests "KXER" (no login travels
// with them).
std::string DiscoveryReply(std::string_view datagram, const Announcement& a, Exchanges& exchanges, bool login_required,
                           bool& announce_to_group);

class Discovery {
public:
    Discovery(asio::io_context& io, const ServerOptions& options, Exchanges& exchanges);
    ~Discovery();

    // Binds the sockets of both ports (a port that cannot be bound on 127.0.0.1 is left out and reported by its
    // port 0; without the group socket the port still answers datagrams sent straight to it), announces the server
    // to the group once and starts answering.
    void Start(uint16_t tcp_port);
    void Stop();
    uint16_t discovery_port() const;
    uint16_t grid_port() const;

private:
    struct Socket;
    asio::awaitable<void> Receive(Socket& s, asio::ip::udp::socket& socket, bool announce_first);
    void SendToGroup(asio::ip::udp::socket& socket, uint16_t port, std::string_view bytes) const;
    void PrepareGroupSending(asio::ip::udp::socket& socket) const;
    bool IsLocal(const asio::ip::address& a) const;

    asio::io_context& io_;
    const ServerOptions& options_;
    Exchanges& exchanges_;
    std::unique_ptr<Socket> discovery_, grid_;
    std::set<uint32_t> local_addresses_;
    struct GroupInterface {
        asio::ip::address_v4 address;
        unsigned index = 0;  // the interface's index; 0: unknown, nothing is sent there
    };
    std::vector<GroupInterface> interfaces_;  // where the group is joined and sent to
    int hops_ = 1;
    uint16_t tcp_port_for_announcements_ = 0;
};

}  // namespace refserver
