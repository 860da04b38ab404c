// TCP sockets: the small set of calls the host connections need. Windows Sockets on Windows (started
// per thread through platform/sockets.h), BSD sockets elsewhere. Every wait takes a time-out so that no caller can block forever by accident.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

using SocketHandle = std::intptr_t;
inline constexpr SocketHandle kInvalidSocket = -1;

// The last socket error of the calling thread (WSAGetLastError / errno).
int SocketLastError();

// True for the errors that mean "this address cannot be reached, try the next one": not a socket,
// address not available, network down or unreachable, timed out, refused, host down or unreachable.
bool IsConnectionError(int error);

// Looks the name up and gives the first IPv4 address (network byte order); when the look-up fails
// the name is read as a dotted IPv4 address. False when neither works.
bool ResolveIpv4(std::string_view host, std::uint32_t& addressNetOrder);

SocketHandle TcpSocket();
void SocketClose(SocketHandle socket);

// Connects, waiting at most timeoutMs. Returns 0 on success, else the socket error (a time-out is
// reported as the platform's "timed out" error, which IsConnectionError accepts).
int TcpConnect(SocketHandle socket, std::uint32_t addressNetOrder, std::uint16_t port, int timeoutMs);

enum class WaitResult { Ready, TimedOut, Error };

// Waits for the socket to become writable / readable. timeoutMs 0 polls; below 0 waits without limit.
WaitResult WaitWritable(SocketHandle socket, int timeoutMs);
WaitResult WaitReadable(SocketHandle socket, int timeoutMs);

// One send / receive call. Send returns the bytes taken or -1; receive the bytes read, 0 when the
// peer closed, or -1 on error. Neither raises SIGPIPE.
long SocketSend(SocketHandle socket, const void* data, std::size_t length);
long SocketRecv(SocketHandle socket, void* data, std::size_t length);

bool SetNoDelay(SocketHandle socket);

// Switches the socket to non-blocking mode: a send then takes what fits and never waits, so a caller
// can bound every send by its own deadline (wait writable, send again).
bool SetNonBlocking(SocketHandle socket);

// True for the error a non-blocking socket reports when it cannot take or give bytes right now.
bool SocketWouldBlock(int error);

// Listening side, for local servers: binds to the address (network order) and port (0:
// any free port), reports the port actually bound, and accepts one connection.
SocketHandle TcpListen(std::uint32_t addressNetOrder, std::uint16_t port, std::uint16_t& boundPort);
SocketHandle TcpAccept(SocketHandle listener);

// 127.0.0.1 in network byte order.
std::uint32_t LoopbackAddress();

}  // namespace platform
