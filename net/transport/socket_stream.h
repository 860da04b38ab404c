// The byte stream of a host's open TCP socket: each read waits for the socket to become readable until
// the deadline, then takes what has arrived. Every byte read is counted in the received-bytes counter.
// The stream does not own the socket; closing it stays with the host.
#pragma once

#include "net/transport/byte_stream.h"
#include "platform/socket.h"

namespace net {

class SocketStream final : public ByteStream {
public:
    explicit SocketStream(platform::SocketHandle socket) : socket_(socket) {}

    StreamRead ReadSome(std::span<std::uint8_t> out, StreamDeadline deadline) override;
    int LastError() const override { return lastError_; }

private:
    platform::SocketHandle socket_;
    int lastError_ = 0;
};

}  // namespace net
