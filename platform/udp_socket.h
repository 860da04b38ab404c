// UDP sockets for local-network discovery: datagrams to and from an IPv4 multicast group, sent and heard
// through one chosen interface only. Windows Sockets on Windows (the caller has started them through
// platform/sockets.h), BSD sockets elsewhere. Receiving never blocks: callers wait with a time-out first.
//
// A discovery listener uses two sockets per interface:
//   - a group receiver (OpenGroupReceiver) that hears the group's datagrams arriving through that interface
//     on the discovery port. On Linux a socket bound to a unicast address hears no group datagrams, so it is
//     bound to the group address itself and takes only the groups it joined (IP_MULTICAST_ALL off); on
//     Windows it is bound to the port on any address. Address reuse is on, so other programs of this machine
//     (a server, another add-in) can listen on the same port.
//   - a sender (OpenGroupSender) bound to the interface's address and a free port, that sends to the group
//     out through that interface (IP_MULTICAST_IF) with loop-back on and the given time-to-live. Answers sent
//     straight back to a datagram's sender arrive on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/socket.h"

namespace platform {

// An IPv4 address and port; the address in network byte order, as socket.h takes it.
struct UdpEndpoint {
    std::uint32_t addressNetOrder = 0;
    std::uint16_t port = 0;
    friend bool operator==(const UdpEndpoint&, const UdpEndpoint&) = default;
};

enum class UdpReceive {
    Datagram,  // a datagram was read (possibly cut to the buffer's size)
    Nothing,   // nothing to read now, or a datagram that could not be taken (too large, an error report)
    Failed,    // the socket failed
};

class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(UdpSocket&& other) noexcept;
    UdpSocket& operator=(UdpSocket&& other) noexcept;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Hears the datagrams sent to group:port that arrive through the interface with the given address. On
    // failure the socket is invalid and error holds the socket error.
    static UdpSocket OpenGroupReceiver(std::uint32_t groupNetOrder, std::uint32_t interfaceNetOrder,
                                       std::uint16_t port, int& error);
    // Sends to groups out through the interface with the given address, multicast loop-back on, with the
    // time-to-live (hop limit) given; bound to that address and a free port.
    static UdpSocket OpenGroupSender(std::uint32_t interfaceNetOrder, int timeToLive, int& error);
    // A plain socket bound to address:port (port 0: a free one), for local test peers and unicast use.
    static UdpSocket OpenBound(std::uint32_t addressNetOrder, std::uint16_t port, int& error);

    bool valid() const { return handle_ != kInvalidSocket; }
    // The port the socket is bound to, 0 when unknown.
    std::uint16_t LocalPort() const;

    // Sends one datagram without waiting; false when the system did not take it.
    bool SendTo(const UdpEndpoint& to, std::span<const std::uint8_t> bytes) const;
    // Reads one waiting datagram into buffer (at most buffer.size() bytes; the rest of a longer one is
    // lost) without waiting.
    UdpReceive Receive(std::span<std::uint8_t> buffer, std::size_t& size, UdpEndpoint& from) const;

    void Close();
    SocketHandle handle() const { return handle_; }

private:
    explicit UdpSocket(SocketHandle h) : handle_(h) {}
    SocketHandle handle_ = kInvalidSocket;
};

// Waits at most timeoutMs (0 polls; never without limit: a negative time-out counts as 0) until one of the
// sockets has a datagram to read. Returns its index, -1 when the time ran out, -2 when the wait failed.
// Invalid sockets in the list are skipped.
int WaitAnyReadable(std::span<const UdpSocket* const> sockets, int timeoutMs);

}  // namespace platform
