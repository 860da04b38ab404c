#include "refserver/discovery.h"

#include <ifaddrs.h>
#include <netinet/in.h>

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

std::string DiscoveryReply(std::string_view datagram, const Announcement& a, Exchanges& exchanges,
                           bool login_required, bool& announce_to_group) {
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
  explicit Socket(asio::io_context& io, int mode) : socket(io), mode(mode) {}
  asio::ip::udp::socket socket;
  int mode;
  uint16_t port = 0;
};

Discovery::Discovery(asio::io_context& io, const ServerOptions& options, Exchanges& exchanges)
    : io_(io), options_(options), exchanges_(exchanges) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) == 0) {
    for (ifaddrs* i = list; i; i = i->ifa_next) {
      if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET)
        local_addresses_.insert(ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr));
    }
    freeifaddrs(list);
  }
}

Discovery::~Discovery() { Stop(); }

bool Discovery::IsLocal(const asio::ip::address& a) const {
  if (!a.is_v4()) return false;
  const uint32_t v = a.to_v4().to_uint();
  return (v >> 24) == 127 || local_addresses_.count(v) > 0;
}

void Discovery::Start(uint16_t tcp_port) {
  using asio::ip::udp;
  tcp_port_for_announcements_ = tcp_port;
  const auto group = asio::ip::make_address_v4(kDiscoveryGroup);
  auto open = [&](uint16_t port, int mode) -> std::unique_ptr<Socket> {
    auto s = std::make_unique<Socket>(io_, mode);
    asio::error_code ec;
    s->socket.open(udp::v4(), ec);
    if (!ec) s->socket.set_option(udp::socket::reuse_address(true), ec);
    if (!ec) s->socket.bind(udp::endpoint(asio::ip::address_v4::any(), port), ec);
    if (ec) return nullptr;
    asio::error_code ignored;  // without multicast the probe still works sent straight to the port
    s->socket.set_option(asio::ip::multicast::join_group(group), ignored);
    s->socket.set_option(asio::ip::multicast::enable_loopback(true), ignored);
    s->socket.set_option(asio::ip::multicast::hops(5), ignored);
    s->port = s->socket.local_endpoint(ignored).port();
    return s;
  };
  discovery_ = open(options_.discovery_port, kAutomaticMode);
  grid_ = open(options_.grid_port, kGridMode);
  for (Socket* s : {discovery_.get(), grid_.get()}) {
    if (!s) continue;
    // Announce once at start, then on every probe.
    auto hello = std::make_shared<std::string>(AnnouncementDatagram({tcp_port, s->mode}));
    s->socket.async_send_to(asio::buffer(*hello), udp::endpoint(group, s->port),
                            [hello](const asio::error_code&, size_t) {});
    asio::co_spawn(io_, Receive(*s), asio::detached);
  }
}

asio::awaitable<void> Discovery::Receive(Socket& s) {
  using asio::ip::udp;
  const auto group = asio::ip::make_address_v4(kDiscoveryGroup);
  std::string buf(kMaxDatagram, '\0');
  for (;;) {
    udp::endpoint from;
    asio::error_code ec;
    const size_t got = co_await s.socket.async_receive_from(asio::buffer(buf.data(), buf.size()), from,
                                                            asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
      if (ec == asio::error::operation_aborted || !s.socket.is_open()) co_return;
      continue;
    }
    if (!IsLocal(from.address())) continue;
    bool to_group = false;
    const std::string reply =
        DiscoveryReply(std::string_view(buf.data(), got), {tcp_port_for_announcements_, s.mode}, exchanges_,
                       !options_.users.empty(), to_group);
    if (reply.empty()) continue;
    asio::error_code send_ec;
    co_await s.socket.async_send_to(asio::buffer(reply), from, asio::redirect_error(asio::use_awaitable, send_ec));
    if (to_group) {
      co_await s.socket.async_send_to(asio::buffer(reply), udp::endpoint(group, s.port),
                                      asio::redirect_error(asio::use_awaitable, send_ec));
    }
  }
}

void Discovery::Stop() {
  for (Socket* s : {discovery_.get(), grid_.get()}) {
    if (!s) continue;
    asio::error_code ec;
    s->socket.close(ec);
  }
}

uint16_t Discovery::discovery_port() const { return discovery_ ? discovery_->port : 0; }
uint16_t Discovery::grid_port() const { return grid_ ? grid_->port : 0; }

}  // namespace refserver
