#include "refserver/discovery.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "refserver/wire_record.h"

namespace refserver {

namespace {
constexpr int kGridMode = 2, kAutomaticMode = 3;
constexpr int kProtocol = 3;
}  // namespace

std::string AnnouncementDatagram(const Announcement& a) {
    RecordWriter w("IDRP");
    w.AddString(6, "Veltrana Server");
    w.AddString(7, "127.0.0.1:" + std::to_string(a.tcp_port));
    w.AddString(11, "1");
    w.AddString(20, "vts-server");
    w.AddInt(21, a.tcp_port);
    w.AddInt(22, a.mode);
    w.AddInt(23, kProtocol);
    return "KEXO" + w.Take();
}

std::string DiscoveryReply(std::string_view datagram, const Announcement& a, Exchanges& exchanges, bool login_required,
                           bool& announce_to_group) {
    announce_to_group = false;
    if (datagram.size() < 8 || datagram.substr(0, 4) != "KEXO") return {};
    if (datagram == "KEXOIDQY") {
        announce_to_group = true;
        return AnnouncementDatagram(a);
    }
    RecordReader rec(datagram.substr(4));  // invalid when the stated length runs past the datagram
    if (!rec.valid() || rec.type() != "QRYR") return {};
    const WireField* number = rec.Find(1);
    const WireField* address = rec.Find(2);
    const WireField* request = rec.Find(3);
    if (!number || !address || !request || number->type != 'E' || address->type != 'E' ||
        (request->type != 's' && request->type != 'r'))
        return {};
    std::string answer = login_required ? KxerRecord(kLoginRefused, 0, 0) : exchanges.Handle(request->data).bytes;
    auto build = [&](std::string_view reply) {
        RecordWriter w("QRPL");
        w.AddInt(1, int32_t(ReadLe32(number->data.data())));
        w.AddInt(2, int32_t(ReadLe32(address->data.data())));  // the requester's interface, as it sent it
        w.AddString(3, reply);
        return "KEXO" + w.Take();
    };
    std::string out = build(answer);
    if (out.size() > kMaxDatagram) out = build(EmptyRecord("QERR"));  // too large for one datagram
    return out;
}

struct Discovery::Socket {
    Socket(asio::io_context& io, int mode) : direct(io), group(io), mode(mode) {}
    asio::ip::udp::socket direct;  // 127.0.0.1:port, for datagrams sent straight to the port
    asio::ip::udp::socket group;   // group:port, joined on the discovery interfaces; closed when that failed
    int mode;
    uint16_t port = 0;
};

std::set<uint32_t> LocalIpv4Addresses() {
    std::set<uint32_t> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET)
            out.insert(ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr));
    }
    freeifaddrs(list);
    return out;
}

namespace {
// The index of the interface that has the address (host byte order); for an address of 127.0.0.0/8 that no
// interface lists, the loopback interface. 0 when there is none.
unsigned InterfaceIndex(uint32_t address) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return 0;
    unsigned index = 0, loopback = 0;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        if ((i->ifa_flags & IFF_LOOPBACK) && loopback == 0) loopback = if_nametoindex(i->ifa_name);
        if (ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr) == address && index == 0)
            index = if_nametoindex(i->ifa_name);
    }
    freeifaddrs(list);
    return index != 0 ? index : (address >> 24) == 127 ? loopback : 0;
}
}  // namespace

bool CheckDiscoveryInterfaces(const ServerOptions& options, const std::set<uint32_t>& local, std::string& error) {
    for (const std::string& text : options.discovery_interfaces) {
        error_code ec;
        const auto a = asio::ip::make_address_v4(text, ec);
        if (ec || !(a.is_loopback() || local.count(a.to_uint()) > 0)) {
            error = "--discovery-interface " + text + " is not an address of this machine";
            return false;
        }
    }
    return true;
}

Discovery::Discovery(asio::io_context& io, const ServerOptions& options, Exchanges& exchanges)
    : io_(io), options_(options), exchanges_(exchanges), local_addresses_(LocalIpv4Addresses()) {
    for (const std::string& text : options_.discovery_interfaces) {
        error_code ec;
        const auto a = asio::ip::make_address_v4(text, ec);
        if (!ec) interfaces_.push_back({a, InterfaceIndex(a.to_uint())});
    }
    // Without named interfaces discovery stays on this machine: the loopback interface, and a hop limit of 1 in
    // case a datagram is ever routed elsewhere.
    if (interfaces_.empty()) {
        const auto loopback = asio::ip::address_v4::loopback();
        interfaces_.push_back({loopback, InterfaceIndex(loopback.to_uint())});
    }
    hops_ = options_.discovery_interfaces.empty() ? 1 : 5;
}

Discovery::~Discovery() { Stop(); }

bool Discovery::IsLocal(const asio::ip::address& a) const {
    if (!a.is_v4()) return false;
    const uint32_t v = a.to_v4().to_uint();
    return (v >> 24) == 127 || local_addresses_.count(v) > 0;
}

void Discovery::PrepareGroupSending(asio::ip::udp::socket& socket) const {
    error_code ignored;
    socket.set_option(asio::ip::multicast::enable_loopback(true), ignored);  // clients on this machine hear it
    socket.set_option(asio::ip::multicast::hops(hops_), ignored);
    // Never the default route's interface, even for a send that does not name one.
    socket.set_option(asio::ip::multicast::outbound_interface(interfaces_.front().address), ignored);
}

void Discovery::Start(uint16_t tcp_port) {
    using asio::ip::udp;
    tcp_port_for_announcements_ = tcp_port;
    const auto group = asio::ip::make_address_v4(kDiscoveryGroup);
    auto open = [&](uint16_t port, int mode) -> std::unique_ptr<Socket> {
        auto s = std::make_unique<Socket>(io_, mode);
        error_code ec;
        s->direct.open(udp::v4(), ec);
        if (!ec) s->direct.set_option(udp::socket::reuse_address(true), ec);
        if (!ec) s->direct.bind(udp::endpoint(asio::ip::address_v4::loopback(), port), ec);
        if (ec) return nullptr;
        error_code ignored;
        s->port = s->direct.local_endpoint(ignored).port();
        PrepareGroupSending(s->direct);

        // The group socket only receives the group, and only on the interfaces it joined: bound to the group address,
        // and on Linux told not to take every group any socket of the machine joined.
        s->group.open(udp::v4(), ec);
        if (!ec) s->group.set_option(udp::socket::reuse_address(true), ec);
#ifdef IP_MULTICAST_ALL
        if (!ec) {
            const int all = 0;
            (void)setsockopt(s->group.native_handle(), IPPROTO_IP, IP_MULTICAST_ALL, &all, sizeof all);
        }
#endif
        if (!ec) s->group.bind(udp::endpoint(group, s->port), ec);
        bool joined = false;
        for (const GroupInterface& i : interfaces_) {
            error_code join_ec;
            if (!ec) s->group.set_option(asio::ip::multicast::join_group(group, i.address), join_ec);
            joined = joined || (!ec && !join_ec);
        }
        if (joined) {
            PrepareGroupSending(s->group);
        } else {
            s->group.close(ignored);  // without multicast the probe still works sent straight to the port
        }
        return s;
    };
    discovery_ = open(options_.discovery_port, kAutomaticMode);
    grid_ = open(options_.grid_port, kGridMode);
    for (Socket* s : {discovery_.get(), grid_.get()}) {
        if (!s) continue;
        asio::co_spawn(io_, Receive(*s, s->direct, true), asio::detached);  // announces once at start
        if (s->group.is_open()) asio::co_spawn(io_, Receive(*s, s->group, false), asio::detached);
    }
}

// Sends once through every discovery interface, naming the interface and its address with each datagram, so the
// socket's own binding (127.0.0.1 for the direct socket) never decides where it goes and no socket option is
// changed while another thread may be sending. A datagram the socket cannot take at once is dropped: the next probe
// brings another announcement.
void Discovery::SendToGroup(asio::ip::udp::socket& socket, uint16_t port, std::string_view bytes) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(asio::ip::make_address_v4(kDiscoveryGroup).to_uint());
    for (const GroupInterface& i : interfaces_) {
        if (i.index == 0) continue;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
        iovec iov{const_cast<char*>(bytes.data()), bytes.size()};
        msghdr m{};
        m.msg_name = &to;
        m.msg_namelen = sizeof to;
        m.msg_iov = &iov;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&m);
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_PKTINFO;
        c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_ifindex = int(i.index);
        info.ipi_spec_dst.s_addr = htonl(i.address.to_uint());
        std::memcpy(CMSG_DATA(c), &info, sizeof info);
        (void)::sendmsg(socket.native_handle(), &m, MSG_DONTWAIT | MSG_NOSIGNAL);
    }
}

asio::awaitable<void> Discovery::Receive(Socket& s, asio::ip::udp::socket& socket, bool announce_first) {
    using asio::ip::udp;
    if (announce_first) SendToGroup(socket, s.port, AnnouncementDatagram({tcp_port_for_announcements_, s.mode}));
    std::string buf(kMaxDatagram, '\0');
    for (;;) {
        udp::endpoint from;
        error_code ec;
        const size_t got = co_await socket.async_receive_from(asio::buffer(buf.data(), buf.size()), from,
                                                              asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            if (ec == asio::error::operation_aborted || !socket.is_open()) co_return;
            continue;
        }
        if (!IsLocal(from.address())) continue;
        bool to_group = false;
        const std::string reply =
            DiscoveryReply(std::string_view(buf.data(), got), {tcp_port_for_announcements_, s.mode}, exchanges_,
                           !options_.users.empty(), to_group);
        if (reply.empty()) continue;
        error_code send_ec;
        co_await socket.async_send_to(asio::buffer(reply), from, asio::redirect_error(asio::use_awaitable, send_ec));
        if (to_group) SendToGroup(socket, s.port, reply);
    }
}

void Discovery::Stop() {
    for (Socket* s : {discovery_.get(), grid_.get()}) {
        if (!s) continue;
        error_code ec;
        s->direct.close(ec);
        s->group.close(ec);
    }
}

uint16_t Discovery::discovery_port() const { return discovery_ ? discovery_->port : 0; }
uint16_t Discovery::grid_port() const { return grid_ ? grid_->port : 0; }

}  // namespace refserver
