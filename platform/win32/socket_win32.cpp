// Windows Sockets behind platform/socket.h.
#include "platform/socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

namespace platform {
namespace {

// Converts between the portable handle and a Winsock SOCKET by a plain cast.
SOCKET Raw(SocketHandle s) { return static_cast<SOCKET>(s); }

// Puts the socket in both the wanted set and the error set, so a socket that reports an error ends
// the wait as Error rather than Ready. A negative timeout waits without limit. For example, 1500
// ms becomes 1 s and 500000 µs. Winsock ignores select's first argument.
WaitResult WaitFor(SocketHandle socket, bool write, int timeoutMs) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(Raw(socket), &set);
    fd_set errors;
    FD_ZERO(&errors);
    FD_SET(Raw(socket), &errors);
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    int rc = ::select(0, write ? nullptr : &set, write ? &set : nullptr, &errors, timeoutMs < 0 ? nullptr : &tv);
    if (rc == SOCKET_ERROR) return WaitResult::Error;
    if (rc == 0) return WaitResult::TimedOut;
    if (FD_ISSET(Raw(socket), &set)) return WaitResult::Ready;
    return WaitResult::Error;
}

sockaddr_in MakeAddress(std::uint32_t addressNetOrder, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = addressNetOrder;
    return a;
}

}  // namespace

int SocketLastError() { return ::WSAGetLastError(); }

// Only these eight codes count as connection errors; every other code returns false.
bool IsConnectionError(int error) {
    switch (error) {
        case WSAENOTSOCK: case WSAEADDRNOTAVAIL: case WSAENETDOWN: case WSAENETUNREACH:
        case WSAETIMEDOUT: case WSAECONNREFUSED: case WSAEHOSTDOWN: case WSAEHOSTUNREACH:
            return true;
        default:
            return false;
    }
}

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
    unsigned long a = ::inet_addr(name.c_str());
    if (a != INADDR_NONE || name == "255.255.255.255") {
        addressNetOrder = a;
        return true;
    }
    return false;
}

SocketHandle TcpSocket() {
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    return s == INVALID_SOCKET ? kInvalidSocket : static_cast<SocketHandle>(s);
}

void SocketClose(SocketHandle socket) {
    if (socket != kInvalidSocket) ::closesocket(Raw(socket));
}

// Returns 0 on success or a Winsock error code. The connect runs non-blocking so that select can
// bound it by timeoutMs. Blocking mode is restored before returning, whatever the outcome.
int TcpConnect(SocketHandle socket, std::uint32_t addressNetOrder, std::uint16_t port, int timeoutMs) {
    u_long nonBlocking = 1;
    if (::ioctlsocket(Raw(socket), FIONBIO, &nonBlocking) != 0) return ::WSAGetLastError();
    sockaddr_in a = MakeAddress(addressNetOrder, port);
    int result = 0;
    if (::connect(Raw(socket), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        int err = ::WSAGetLastError();
        if (err != WSAEWOULDBLOCK) {
            result = err;
        } else {
            fd_set w, e;
            FD_ZERO(&w);
            FD_ZERO(&e);
            FD_SET(Raw(socket), &w);
            FD_SET(Raw(socket), &e);
            timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
            int rc = ::select(0, nullptr, &w, &e, timeoutMs < 0 ? nullptr : &tv);
            if (rc == 0) {
                result = WSAETIMEDOUT;
            } else if (rc == SOCKET_ERROR) {
                result = ::WSAGetLastError();
            } else if (!FD_ISSET(Raw(socket), &w)) {
                int soErr = 0;
                int len = sizeof soErr;
                ::getsockopt(Raw(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soErr), &len);
                result = soErr != 0 ? soErr : WSAECONNREFUSED;
            }
        }
    }
    nonBlocking = 0;
    ::ioctlsocket(Raw(socket), FIONBIO, &nonBlocking);
    return result;
}

WaitResult WaitWritable(SocketHandle socket, int timeoutMs) { return WaitFor(socket, true, timeoutMs); }
WaitResult WaitReadable(SocketHandle socket, int timeoutMs) { return WaitFor(socket, false, timeoutMs); }

// Returns -1 on error, with the code available from SocketLastError. The length is cast to int.
long SocketSend(SocketHandle socket, const void* data, std::size_t length) {
    int n = ::send(Raw(socket), static_cast<const char*>(data), static_cast<int>(length), 0);
    return n == SOCKET_ERROR ? -1 : n;
}

// A return of 0 means the peer closed the connection, and -1 means an error.
long SocketRecv(SocketHandle socket, void* data, std::size_t length) {
    int n = ::recv(Raw(socket), static_cast<char*>(data), static_cast<int>(length), 0);
    return n == SOCKET_ERROR ? -1 : n;
}

// Disables Nagle coalescing so that small writes are sent at once.
bool SetNoDelay(SocketHandle socket) {
    BOOL on = TRUE;
    return ::setsockopt(Raw(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on) == 0;
}

bool SetNonBlocking(SocketHandle socket) {
    u_long nonBlocking = 1;
    return ::ioctlsocket(Raw(socket), FIONBIO, &nonBlocking) == 0;
}

bool SocketWouldBlock(int error) { return error == WSAEWOULDBLOCK; }

// Port 0 lets the system choose a port, and getsockname then reports the actual one through
// boundPort. On any failure the socket is closed, kInvalidSocket is returned and boundPort is left
// unchanged.
SocketHandle TcpListen(std::uint32_t addressNetOrder, std::uint16_t port, std::uint16_t& boundPort) {
    SocketHandle s = TcpSocket();
    if (s == kInvalidSocket) return s;
    sockaddr_in a = MakeAddress(addressNetOrder, port);
    int len = sizeof a;
    if (::bind(Raw(s), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(Raw(s), 16) != 0 ||
        ::getsockname(Raw(s), reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        SocketClose(s);
        return kInvalidSocket;
    }
    boundPort = ntohs(a.sin_port);
    return s;
}

SocketHandle TcpAccept(SocketHandle listener) {
    SOCKET s = ::accept(Raw(listener), nullptr, nullptr);
    return s == INVALID_SOCKET ? kInvalidSocket : static_cast<SocketHandle>(s);
}

std::uint32_t LoopbackAddress() { return htonl(INADDR_LOOPBACK); }

}  // namespace platform
