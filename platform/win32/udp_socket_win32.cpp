// Windows Sockets behind platform/udp_socket.h.
#include "platform/udp_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mswsock.h>

#include <utility>

namespace platform {
namespace {

SOCKET Raw(SocketHandle s) { return static_cast<SOCKET>(s); }

sockaddr_in MakeAddress(std::uint32_t addressNetOrder, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = addressNetOrder;
    return a;
}

// The error is read before closesocket, which could overwrite it. Returning kInvalidSocket lets
// callers wrap the result directly in an invalid UdpSocket.
SocketHandle Fail(SOCKET s, int& error) {
    error = ::WSAGetLastError();
    ::closesocket(s);
    return kInvalidSocket;
}

// A non-blocking datagram socket with address reuse; INVALID_SOCKET with error set on failure.
SOCKET NewSocket(int& error) {
    SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) {
        error = ::WSAGetLastError();
        return INVALID_SOCKET;
    }
    // SO_REUSEADDR lets several sockets bind the same port, for example several group receivers.
    // Non-blocking mode makes Receive return at once when no datagram is waiting.
    BOOL one = TRUE;
    u_long nonBlocking = 1;
    if (::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&one), sizeof one) != 0 ||
        ::ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
        // Fail's return value is not needed here, because the caller expects INVALID_SOCKET.
        Fail(s, error);
        return INVALID_SOCKET;
    }
#ifdef SIO_UDP_CONNRESET
    // A datagram answered by "port unreachable" must not make the next receive fail.
    BOOL report = FALSE;
    // The result of WSAIoctl is ignored, so the socket is kept even if this option cannot be set.
    DWORD unused = 0;
    ::WSAIoctl(s, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &unused, nullptr, nullptr);
#endif
    return s;
}

bool Bind(SOCKET s, std::uint32_t addressNetOrder, std::uint16_t port) {
    const sockaddr_in a = MakeAddress(addressNetOrder, port);
    return ::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

}  // namespace

// The destructor closes the handle. A move leaves the source holding kInvalidSocket, so only one
// object ever closes a given handle.
UdpSocket::~UdpSocket() { Close(); }

UdpSocket::UdpSocket(UdpSocket&& other) noexcept : handle_(std::exchange(other.handle_, kInvalidSocket)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
    // Self-assignment is skipped; otherwise Close would shut the handle that is about to be taken
    // back.
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, kInvalidSocket);
    }
    return *this;
}

void UdpSocket::Close() {
    if (handle_ != kInvalidSocket) {
        ::closesocket(Raw(handle_));
        handle_ = kInvalidSocket;
    }
}

// Binds every local address on the port, then joins the group on the given interface. On failure,
// error holds the Winsock code and the returned socket is invalid.
UdpSocket UdpSocket::OpenGroupReceiver(std::uint32_t groupNetOrder, std::uint32_t interfaceNetOrder,
                                       std::uint16_t port, int& error) {
    error = 0;
    SOCKET s = NewSocket(error);
    if (s == INVALID_SOCKET) return UdpSocket();
    // Windows does not bind to a group address; the membership below chooses the interface heard.
    if (!Bind(s, htonl(INADDR_ANY), port)) return UdpSocket(Fail(s, error));
    ip_mreq join{};
    join.imr_multiaddr.s_addr = groupNetOrder;
    join.imr_interface.s_addr = interfaceNetOrder;
    if (::setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&join), sizeof join) != 0)
        return UdpSocket(Fail(s, error));
    return UdpSocket(static_cast<SocketHandle>(s));
}

// Binds to the interface with port 0 so that the system picks the source port. Multicast goes out
// on that interface, loopback lets receivers on this host hear it, and the TTL is clamped into
// 1..255, so 0 becomes 1 and 300 becomes 255.
UdpSocket UdpSocket::OpenGroupSender(std::uint32_t interfaceNetOrder, int timeToLive, int& error) {
    error = 0;
    SOCKET s = NewSocket(error);
    if (s == INVALID_SOCKET) return UdpSocket();
    if (!Bind(s, interfaceNetOrder, 0)) return UdpSocket(Fail(s, error));
    in_addr out{};
    out.s_addr = interfaceNetOrder;
    const DWORD loop = 1;
    const DWORD ttl = static_cast<DWORD>(timeToLive < 1 ? 1 : timeToLive > 255 ? 255 : timeToLive);
    if (::setsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, reinterpret_cast<const char*>(&out), sizeof out) != 0 ||
        ::setsockopt(s, IPPROTO_IP, IP_MULTICAST_LOOP, reinterpret_cast<const char*>(&loop), sizeof loop) != 0 ||
        ::setsockopt(s, IPPROTO_IP, IP_MULTICAST_TTL, reinterpret_cast<const char*>(&ttl), sizeof ttl) != 0)
        return UdpSocket(Fail(s, error));
    return UdpSocket(static_cast<SocketHandle>(s));
}

UdpSocket UdpSocket::OpenBound(std::uint32_t addressNetOrder, std::uint16_t port, int& error) {
    error = 0;
    SOCKET s = NewSocket(error);
    if (s == INVALID_SOCKET) return UdpSocket();
    if (!Bind(s, addressNetOrder, port)) return UdpSocket(Fail(s, error));
    return UdpSocket(static_cast<SocketHandle>(s));
}

// Returns 0 for an invalid socket or when getsockname fails.
std::uint16_t UdpSocket::LocalPort() const {
    if (!valid()) return 0;
    sockaddr_in a{};
    int length = sizeof a;
    if (::getsockname(Raw(handle_), reinterpret_cast<sockaddr*>(&a), &length) != 0) return 0;
    return ntohs(a.sin_port);
}

// Sizes above the int range are refused because sendto takes an int. The call returns true only
// when the whole datagram was sent.
bool UdpSocket::SendTo(const UdpEndpoint& to, std::span<const std::uint8_t> bytes) const {
    if (!valid() || bytes.size() > 0x7FFFFFFF) return false;
    const sockaddr_in a = MakeAddress(to.addressNetOrder, to.port);
    const int n = ::sendto(Raw(handle_), reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                           0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    return n != SOCKET_ERROR && static_cast<std::size_t>(n) == bytes.size();
}

// Returns Datagram with size and sender, Nothing for passing conditions, or Failed. Passing
// conditions are no data waiting, an interrupted call, an oversized datagram, a reset, or an
// unreachable network or host. size stays 0 unless a datagram arrives.
UdpReceive UdpSocket::Receive(std::span<std::uint8_t> buffer, std::size_t& size, UdpEndpoint& from) const {
    size = 0;
    if (!valid()) return UdpReceive::Failed;
    sockaddr_in a{};
    int length = sizeof a;
    const int capacity = buffer.size() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(buffer.size());
    const int n = ::recvfrom(Raw(handle_), reinterpret_cast<char*>(buffer.data()), capacity, 0,
                             reinterpret_cast<sockaddr*>(&a), &length);
    if (n == SOCKET_ERROR) {
        switch (::WSAGetLastError()) {
            case WSAEWOULDBLOCK: case WSAEINTR: case WSAEMSGSIZE: case WSAECONNRESET: case WSAENETRESET:
            case WSAEHOSTUNREACH: case WSAENETUNREACH:
                return UdpReceive::Nothing;
            default:
                return UdpReceive::Failed;
        }
    }
    size = static_cast<std::size_t>(n);
    // A sender that is not IPv4 is reported as address 0, port 0.
    const bool v4 = length >= static_cast<int>(sizeof a) && a.sin_family == AF_INET;
    from.addressNetOrder = v4 ? a.sin_addr.s_addr : 0;
    from.port = v4 ? ntohs(a.sin_port) : 0;
    return UdpReceive::Datagram;
}

// Returns the index of the first ready socket in span order, -1 on timeout, or -2 when no socket
// is usable or select fails. Null and invalid entries are skipped, and at most FD_SETSIZE sockets
// are watched. A negative timeout polls once, unlike the TCP wait, which then waits without limit.
int WaitAnyReadable(std::span<const UdpSocket* const> sockets, int timeoutMs) {
    fd_set set;
    FD_ZERO(&set);
    int count = 0;
    for (const UdpSocket* s : sockets) {
        if (s == nullptr || !s->valid() || count >= FD_SETSIZE) continue;
        FD_SET(Raw(s->handle()), &set);
        ++count;
    }
    if (count == 0) return -2;
    const int ms = timeoutMs < 0 ? 0 : timeoutMs;
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    const int rc = ::select(0, &set, nullptr, nullptr, &tv);
    if (rc == SOCKET_ERROR) return -2;
    if (rc == 0) return -1;
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        if (sockets[i] != nullptr && sockets[i]->valid() && FD_ISSET(Raw(sockets[i]->handle()), &set))
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace platform
