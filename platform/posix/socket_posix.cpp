// BSD sockets behind platform/socket.h.
#include "platform/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

// Polls one socket for the given events and retries on EINTR; a negative timeout waits without
// limit. Ready also covers hang-up and error conditions, so the caller's next send or receive
// reports the real outcome.
WaitResult WaitFor(SocketHandle socket, short events, int timeoutMs) {
    pollfd p{static_cast<int>(socket), events, 0};
    for (;;) {
        int rc = ::poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
        if (rc < 0 && errno == EINTR) continue;
        if (rc < 0) return WaitResult::Error;
        if (rc == 0) return WaitResult::TimedOut;
        // A peer that closed or reset makes the socket "readable": the next receive reports it.
        if ((p.revents & POLLNVAL) != 0) return WaitResult::Error;
        if ((p.revents & (events | POLLHUP | POLLERR)) != 0) {
            // When waiting to write, POLLERR without POLLOUT is an error rather than Ready.
            if ((events & POLLOUT) && (p.revents & POLLERR) && !(p.revents & POLLOUT)) return WaitResult::Error;
            return WaitResult::Ready;
        }
        // Any other revents bits without the requested ones count as an error.
        return WaitResult::Error;
    }
}

// The address is already in network order; only the port is converted.
sockaddr_in MakeAddress(std::uint32_t addressNetOrder, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = addressNetOrder;
    return a;
}

}  // namespace

// Error codes here are plain errno values, valid only right after the failing call.
int SocketLastError() { return errno; }

// These are errors meaning the remote end could not be reached; any other code is left to the
// caller.
bool IsConnectionError(int error) {
    switch (error) {
        case ENOTSOCK: case EADDRNOTAVAIL: case ENETDOWN: case ENETUNREACH:
        case ETIMEDOUT: case ECONNREFUSED: case EHOSTDOWN: case EHOSTUNREACH:
            return true;
        default:
            return false;
    }
}

// Tries name resolution first and takes the first IPv4 result; if that fails, a dotted address is
// parsed directly. An empty host skips resolution and also fails the parse, so the result is
// false.
bool ResolveIpv4(std::string_view host, std::uint32_t& addressNetOrder) {
    std::string name(host);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (!name.empty() && ::getaddrinfo(name.c_str(), nullptr, &hints, &found) == 0 && found != nullptr) {
        addressNetOrder = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
        ::freeaddrinfo(found);
        return true;
    }
    in_addr a{};
    if (::inet_pton(AF_INET, name.c_str(), &a) == 1) {
        addressNetOrder = a.s_addr;
        return true;
    }
    return false;
}

SocketHandle TcpSocket() {
    // SOCK_CLOEXEC keeps the descriptor out of programs started through exec.
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    return s < 0 ? kInvalidSocket : s;
}

void SocketClose(SocketHandle socket) {
    if (socket != kInvalidSocket) ::close(static_cast<int>(socket));
}

// Connects with a timeout. The socket is made non-blocking, the in-progress connect is awaited as
// writability, and the outcome is read from SO_ERROR. Returns 0 on success or an errno value, with
// ETIMEDOUT when the wait expires. Once changed, the flags are restored before returning.
int TcpConnect(SocketHandle socket, std::uint32_t addressNetOrder, std::uint16_t port, int timeoutMs) {
    int fd = static_cast<int>(socket);
    int flags = ::fcntl(fd, F_GETFL, 0);
    // A failure that leaves errno at zero is reported as ENOTSOCK, so the caller never mistakes it
    // for success.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return errno ? errno : ENOTSOCK;
    sockaddr_in a = MakeAddress(addressNetOrder, port);
    int result = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (errno != EINPROGRESS) {
            result = errno;
        } else {
            // A wait error still goes on to read SO_ERROR, which holds the connect failure.
            WaitResult w = WaitFor(socket, POLLOUT, timeoutMs);
            if (w == WaitResult::TimedOut) {
                result = ETIMEDOUT;
            } else {
                int err = 0;
                socklen_t len = sizeof err;
                // If getsockopt itself fails, its own errno is returned instead.
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
                result = err;
            }
        }
    }
    ::fcntl(fd, F_SETFL, flags);
    return result;
}

WaitResult WaitWritable(SocketHandle socket, int timeoutMs) { return WaitFor(socket, POLLOUT, timeoutMs); }
WaitResult WaitReadable(SocketHandle socket, int timeoutMs) { return WaitFor(socket, POLLIN, timeoutMs); }

// MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE. Returns
// the bytes sent, which may be fewer than length, or -1 with errno set.
long SocketSend(SocketHandle socket, const void* data, std::size_t length) {
    ssize_t n;
    do {
        n = ::send(static_cast<int>(socket), data, length, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : static_cast<long>(n);
}

// Returns 0 when the peer has closed and -1 with errno set on error; EINTR is retried.
long SocketRecv(SocketHandle socket, void* data, std::size_t length) {
    ssize_t n;
    do {
        n = ::recv(static_cast<int>(socket), data, length, 0);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : static_cast<long>(n);
}

// Turns off Nagle's algorithm, so small writes go out without waiting to be combined.
bool SetNoDelay(SocketHandle socket) {
    int on = 1;
    return ::setsockopt(static_cast<int>(socket), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
}

bool SetNonBlocking(SocketHandle socket) {
    const int fd = static_cast<int>(socket);
    const int flags = ::fcntl(fd, F_GETFL, 0);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Both codes are checked because some systems give them different values.
bool SocketWouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// Binds and listens with a backlog of 16. Port 0 lets the system pick a port, which getsockname
// then writes to boundPort. SO_REUSEADDR lets a restart bind a port still in TIME_WAIT, and its
// result is not checked.
SocketHandle TcpListen(std::uint32_t addressNetOrder, std::uint16_t port, std::uint16_t& boundPort) {
    SocketHandle s = TcpSocket();
    if (s == kInvalidSocket) return s;
    int on = 1;
    ::setsockopt(static_cast<int>(s), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a = MakeAddress(addressNetOrder, port);
    socklen_t len = sizeof a;
    if (::bind(static_cast<int>(s), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(static_cast<int>(s), 16) != 0 ||
        ::getsockname(static_cast<int>(s), reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        // Any failed step closes the socket, so no descriptor is left open.
        SocketClose(s);
        return kInvalidSocket;
    }
    boundPort = ntohs(a.sin_port);
    return s;
}

SocketHandle TcpAccept(SocketHandle listener) {
    int s;
    do {
        // The peer address is not collected, and the accepted socket is close-on-exec.
        s = ::accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
    } while (s < 0 && errno == EINTR);
    return s < 0 ? kInvalidSocket : s;
}

std::uint32_t LoopbackAddress() { return htonl(INADDR_LOOPBACK); }

}  // namespace platform
