// Local discovery over UDP: the server announces itself ("KEXO" + "IDRP") on the discovery port and the grid port,
// answers the probe "KEXOIDQY" with an announcement, and answers grid requests ("KEXO" + "QRYR") with "KEXO" +
// "QRPL" carrying the reply to the record inside. Both sockets join the group 239.192.6.99. Only datagrams from
// this machine's own addresses are answered, in keeping with a server that listens on 127.0.0.1.
#pragma once

#include <asio.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "refserver/exchanges.h"
#include "refserver/server_options.h"

namespace refserver {

inline constexpr char kDiscoveryGroup[] = "239.192.6.99";
inline constexpr size_t kMaxDatagram = 8192;  // what clients read at most

// What an announcement says about this server.
struct Announcement {
  uint16_t tcp_port = 0;
  int mode = 0;  // 2: a grid server; 3: available without configuration (not a grid server)
};

std::string AnnouncementDatagram(const Announcement& a);

// The reply to one datagram, or empty for none. `login_required` answers grid requests "KXER" (no login travels
// with them).
std::string DiscoveryReply(std::string_view datagram, const Announcement& a, Exchanges& exchanges,
                           bool login_required, bool& announce_to_group);

class Discovery {
 public:
  Discovery(asio::io_context& io, const ServerOptions& options, Exchanges& exchanges);
  ~Discovery();

  // Binds both sockets (a port that cannot be bound is left out and reported by its port 0) and starts answering.
  void Start(uint16_t tcp_port);
  void Stop();
  uint16_t discovery_port() const;
  uint16_t grid_port() const;

 private:
  struct Socket;
  asio::awaitable<void> Receive(Socket& s);
  bool IsLocal(const asio::ip::address& a) const;

  asio::io_context& io_;
  const ServerOptions& options_;
  Exchanges& exchanges_;
  std::unique_ptr<Socket> discovery_, grid_;
  std::set<uint32_t> local_addresses_;
  uint16_t tcp_port_for_announcements_ = 0;
};

}  // namespace refserver
