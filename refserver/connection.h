// One accepted TCP connection of the server: the bytes read from it but not yet used (shared by the native reader
// and the HTTP parser, so the bytes that told the protocols apart are not lost), the deadline of every read and
// write, and writes at once or one byte at a time.
#pragma once

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <chrono>
#include <string>
#include <string_view>

#include "refserver/net_io.h"

namespace refserver {

class Connection {
public:
    // `socket` must run on a strand of its own (the deadline timer and the reads complete on it).
    Connection(asio::ip::tcp::socket socket, std::chrono::milliseconds idle_timeout);

    boost::beast::tcp_stream& stream() { return stream_; }
    boost::beast::flat_buffer& buffer() { return buffer_; }

    // The bytes received and not yet taken.
    std::string_view pending() const;
    std::string Take(size_t n);  // removes and returns the first n pending bytes (n <= pending().size())

    // Starts the deadline of the next request: it must be complete within the idle time-out from now. Every read
    // until the next call shares it; when it passes the connection is closed.
    void StartRequestDeadline();
    // Reads what has arrived into the pending bytes; false when the peer closed, an error or the deadline.
    asio::awaitable<bool> ReadMore();
    // Reads until at least `n` bytes are pending.
    asio::awaitable<bool> Fill(size_t n);
    // Writes all bytes; with `trickle_ms` above 0 one byte at a time with that pause between bytes. Each write
    // (the whole answer, or one trickled byte) must finish within the idle time-out, or the connection is closed.
    asio::awaitable<bool> Write(std::string_view bytes, int trickle_ms = 0);
    // Reads and discards, without a deadline, until the peer closes: a connection that is never answered.
    asio::awaitable<void> DrainUntilClosed();
    asio::awaitable<void> Sleep(std::chrono::milliseconds ms);
    void Close();
    // Closes after an answer to a request that was not read to its end: stops sending, then reads and discards
    // what the client still sends (briefly, and a bounded amount), so the close does not reset the connection
    // before the client has read the answer.
    asio::awaitable<void> CloseUnread();

private:
    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    std::chrono::milliseconds idle_timeout_;
};

}  // namespace refserver
