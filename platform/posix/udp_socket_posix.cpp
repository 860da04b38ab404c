// BSD sockets behind platform/udp_socket.h.
#include "platform/udp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace platform {
namespace {

// The address stays in network order; only the port is converted from host order.
sockaddr_in MakeAddress(std::uint32_t addressNetOrder, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = addressNetOrder;
    return a;
}

// A non-blocking datagram socket with address reuse; -1 with error set on failure.
int NewSocket(int& error) {
    // Each socket is non-blocking from creation, so sends and receives here never wait, and
    // SO_REUSEADDR lets several sockets bind the same group port.
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP);
    if (s < 0) {
        error = errno;
        return -1;
    }
    const int one = 1;
    if (::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
        error = errno;
        ::close(s);
        return -1;
    }
    return s;
}

bool Bind(int s, std::uint32_t addressNetOrder, std::uint16_t port) {
    const sockaddr_in a = MakeAddress(addressNetOrder, port);
    return ::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

// Closes s and reports the error of the call that failed.
int Fail(int s, int& error) {
    // errno is read before close, which could overwrite it.
    error = errno;
    ::close(s);
    return -1;
}

}  // namespace

UdpSocket::~UdpSocket() { Close(); }

// The source is left holding kInvalidSocket, so its destructor closes nothing.
UdpSocket::UdpSocket(UdpSocket&& other) noexcept : handle_(std::exchange(other.handle_, kInvalidSocket)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
    // Without this guard a self-move would close the descriptor it is about to keep.
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, kInvalidSocket);
    }
    return *this;
}

void UdpSocket::Close() {
    if (handle_ != kInvalidSocket) {
        ::close(static_cast<int>(handle_));
        handle_ = kInvalidSocket;
    }
}

// Receives datagrams sent to one multicast group. Binding to the group address instead of any
// address filters out other traffic to the port, and the membership is joined on the given
// interface. On failure the descriptor is closed and error holds errno from the step that failed.
UdpSocket UdpSocket::OpenGroupReceiver(std::uint32_t groupNetOrder, std::uint32_t interfaceNetOrder,
                                       std::uint16_t port, int& error) {
    error = 0;
    const int s = NewSocket(error);
    if (s < 0) return UdpSocket();
#ifdef IP_MULTICAST_ALL
    // Only the groups this socket joined, on the interfaces it joined them on.
    const int all = 0;
    if (::setsockopt(s, IPPROTO_IP, IP_MULTICAST_ALL, &all, sizeof all) != 0) return UdpSocket(Fail(s, error));
#endif
    if (!Bind(s, groupNetOrder, port)) return UdpSocket(Fail(s, error));
    ip_mreq join{};
    join.imr_multiaddr.s_addr = groupNetOrder;
    join.imr_interface.s_addr = interfaceNetOrder;
    if (::setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) != 0) return UdpSocket(Fail(s, error));
    return UdpSocket(s);
}

// Sends to multicast groups through one interface. Binding with port 0 lets the system choose the
// source port, IP_MULTICAST_IF selects the outgoing interface, and loopback is on, so receivers on
// this host also get the datagrams.
UdpSocket UdpSocket::OpenGroupSender(std::uint32_t interfaceNetOrder, int timeToLive, int& error) {
    error = 0;
    const int s = NewSocket(error);
    if (s < 0) return UdpSocket();
    if (!Bind(s, interfaceNetOrder, 0)) return UdpSocket(Fail(s, error));
    in_addr out{};
    out.s_addr = interfaceNetOrder;
    const unsigned char loop = 1;
    // The TTL is clamped to 1..255, the range of the one-byte option: 0 becomes 1 and 300 becomes
    // 255.
    const unsigned char ttl = static_cast<unsigned char>(timeToLive < 1 ? 1 : timeToLive > 255 ? 255 : timeToLive);
    if (::setsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, &out, sizeof out) != 0 ||
        ::setsockopt(s, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) != 0 ||
        ::setsockopt(s, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0)
        return UdpSocket(Fail(s, error));
    return UdpSocket(s);
}

// A plain unicast socket; port 0 picks a free port, which LocalPort can read afterwards.
UdpSocket UdpSocket::OpenBound(std::uint32_t addressNetOrder, std::uint16_t port, int& error) {
    error = 0;
    const int s = NewSocket(error);
    if (s < 0) return UdpSocket();
    if (!Bind(s, addressNetOrder, port)) return UdpSocket(Fail(s, error));
    return UdpSocket(s);
}

// Returns 0 for an invalid socket or when the local address can't be read.
std::uint16_t UdpSocket::LocalPort() const {
    if (!valid()) return 0;
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (::getsockname(static_cast<int>(handle_), reinterpret_cast<sockaddr*>(&a), &length) != 0) return 0;
    return ntohs(a.sin_port);
}

// MSG_DONTWAIT makes a full send buffer fail instead of blocking, and MSG_NOSIGNAL avoids SIGPIPE;
// a short send also counts as failure.
bool UdpSocket::SendTo(const UdpEndpoint& to, std::span<const std::uint8_t> bytes) const {
    if (!valid()) return false;
    const sockaddr_in a = MakeAddress(to.addressNetOrder, to.port);
    const ssize_t n = ::sendto(static_cast<int>(handle_), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&a), sizeof a);
    return n >= 0 && static_cast<std::size_t>(n) == bytes.size();
}

// Takes one waiting datagram. An empty queue gives Nothing, as do EINTR and the listed
// reachability errors, so the caller can keep polling; any other error gives Failed. size stays 0
// unless a datagram arrives, and a datagram longer than the buffer is cut to the buffer's size.
UdpReceive UdpSocket::Receive(std::span<std::uint8_t> buffer, std::size_t& size, UdpEndpoint& from) const {
    size = 0;
    if (!valid()) return UdpReceive::Failed;
    sockaddr_in a{};
    socklen_t length = sizeof a;
    const ssize_t n = ::recvfrom(static_cast<int>(handle_), buffer.data(), buffer.size(), MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&a), &length);
    if (n < 0) {
        switch (errno) {
            case EAGAIN:
#if EWOULDBLOCK != EAGAIN
            case EWOULDBLOCK:
#endif
            case EINTR: case ECONNREFUSED: case EHOSTUNREACH: case ENETUNREACH:
                return UdpReceive::Nothing;
            default:
                return UdpReceive::Failed;
        }
    }
    size = static_cast<std::size_t>(n);
    // A sender address that is not a complete IPv4 address is reported as address 0 and port 0.
    from.addressNetOrder = length >= sizeof a && a.sin_family == AF_INET ? a.sin_addr.s_addr : 0;
    from.port = length >= sizeof a && a.sin_family == AF_INET ? ntohs(a.sin_port) : 0;
    return UdpReceive::Datagram;
}

// Waits until any valid socket can be read and returns its position in the given span. Null and
// invalid entries are skipped but still count, so for {null, a, b} with b ready the result is 2.
// Returns -1 on timeout or interruption, and -2 when no socket is valid, poll fails or a
// descriptor is invalid. A negative timeout polls once without waiting.
int WaitAnyReadable(std::span<const UdpSocket* const> sockets, int timeoutMs) {
    std::vector<pollfd> polls;
    std::vector<int> index;
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        if (sockets[i] == nullptr || !sockets[i]->valid()) continue;
        polls.push_back(pollfd{static_cast<int>(sockets[i]->handle()), POLLIN, 0});
        index.push_back(static_cast<int>(i));
    }
    if (polls.empty()) return -2;
    const int rc = ::poll(polls.data(), polls.size(), timeoutMs < 0 ? 0 : timeoutMs);
    if (rc < 0) return errno == EINTR ? -1 : -2;
    if (rc == 0) return -1;
    for (std::size_t i = 0; i < polls.size(); ++i) {
        if ((polls[i].revents & POLLNVAL) != 0) return -2;
        // The first ready socket in list order wins; any others stay readable for the next call.
        if ((polls[i].revents & (POLLIN | POLLERR | POLLHUP)) != 0) return index[i];
    }
    return -1;
}

}  // namespace platform
