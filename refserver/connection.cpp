/*
 * Wraps one accepted socket in a stream with a timer-backed deadline and a read buffer. ReadMore
 * appends to the buffer and Fill repeats it, while pending and Take let callers inspect the bytes
 * and then consume them. Reads between StartRequestDeadline calls share one deadline; Write,
 * DrainUntilClosed and CloseUnread each set their own before acting.
 */
#include "refserver/connection.h"

#include <algorithm>

namespace refserver {

using asio::use_awaitable;

Connection::Connection(asio::ip::tcp::socket socket, std::chrono::milliseconds idle_timeout)
    : stream_(std::move(socket)), idle_timeout_(idle_timeout) {
    // A failure to turn off Nagle's algorithm is ignored, since the connection still works without
    // it.
    error_code ignored;
    stream_.socket().set_option(asio::ip::tcp::no_delay(true), ignored);
}

std::string_view Connection::pending() const {
    const auto data = buffer_.cdata();
    return std::string_view(static_cast<const char*>(data.data()), data.size());
}

std::string Connection::Take(size_t n) {
    // substr clamps n, so asking for more than is pending takes only what is there.
    std::string out(pending().substr(0, n));
    buffer_.consume(out.size());
    return out;
}

void Connection::StartRequestDeadline() { stream_.expires_after(idle_timeout_); }

asio::awaitable<bool> Connection::ReadMore() {
    error_code ec;
    const size_t got =
        co_await stream_.async_read_some(buffer_.prepare(16384), asio::redirect_error(use_awaitable, ec));
    if (ec) co_return false;
    buffer_.commit(got);
    co_return true;
}

asio::awaitable<bool> Connection::Fill(size_t n) {
    while (buffer_.size() < n) {
        const bool more = co_await ReadMore();
        if (!more) co_return false;
    }
    co_return true;
}

asio::awaitable<bool> Connection::Write(std::string_view bytes, int trickle_ms) {
    error_code ec;
    if (trickle_ms <= 0) {
        stream_.expires_after(idle_timeout_);
        co_await asio::async_write(stream_, asio::buffer(bytes.data(), bytes.size()),
                                   asio::redirect_error(use_awaitable, ec));
        co_return !ec;
    }
    // Example: 5 bytes at 100 ms make 4 pauses, about 400 ms plus the writes; each byte gets a
    // fresh deadline.
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) co_await Sleep(std::chrono::milliseconds(trickle_ms));
        stream_.expires_after(idle_timeout_);
        co_await asio::async_write(stream_, asio::buffer(bytes.data() + i, 1), asio::redirect_error(use_awaitable, ec));
        if (ec) co_return false;
    }
    co_return true;
}

asio::awaitable<void> Connection::DrainUntilClosed() {
    // Clears the deadline, so only the peer closing or an error ends the loop.
    stream_.expires_never();
    buffer_.consume(buffer_.size());
    for (;;) {
        const bool more = co_await ReadMore();
        if (!more) break;
        buffer_.consume(buffer_.size());
    }
}

asio::awaitable<void> Connection::Sleep(std::chrono::milliseconds ms) {
    asio::steady_timer t(stream_.get_executor(), ms);
    error_code ec;
    // Errors are swallowed, so a cancelled timer just ends the sleep early.
    co_await t.async_wait(asio::redirect_error(use_awaitable, ec));
}

asio::awaitable<void> Connection::CloseUnread() {
    error_code ec;
    // Closing only the send side lets the peer see the end of data while its remaining bytes are
    // still read.
    stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ec);
    stream_.expires_after(std::min(idle_timeout_, std::chrono::milliseconds(2000)));
    size_t discarded = 0;
    // Stops after 1 MiB has been discarded, when the peer closes, or at the deadline of at most 2
    // s.
    while (discarded < (size_t(1) << 20)) {
        buffer_.consume(buffer_.size());
        const bool more = co_await ReadMore();
        if (!more) break;
        discarded += buffer_.size();
    }
    Close();
}

void Connection::Close() {
    error_code ec;
    stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    stream_.close();
}

}  // namespace refserver
