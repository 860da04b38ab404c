#include "refserver/vts_server.h"

#include <asio.hpp>
#include <charconv>
#include <thread>
#include <vector>

#include "refserver/database.h"
#include "refserver/discovery.h"
#include "refserver/exchanges.h"
#include "refserver/http_routes.h"
#include "refserver/pinboards.h"
#include "refserver/wire_record.h"

namespace refserver {

using asio::awaitable;
using asio::use_awaitable;
using tcp = asio::ip::tcp;

namespace {

constexpr uint32_t kMaxNativeRecord = 64u * 1024 * 1024;
constexpr const char kNotEnabledText[] = "4042 Host is not a Veltrana server\r\n";
constexpr int kFaultLogicalError = 2;  // the error the "kxer" fault sends

// One accepted socket with the bytes read from it but not yet used.
struct Connection {
    explicit Connection(tcp::socket s) : socket(std::move(s)) {}
    tcp::socket socket;
    std::string pending;

    awaitable<bool> ReadMore() {
        char chunk[16384];
        asio::error_code ec;
        const size_t got =
            co_await socket.async_read_some(asio::buffer(chunk), asio::redirect_error(use_awaitable, ec));
        if (ec) co_return false;
        pending.append(chunk, got);
        co_return true;
    }
    awaitable<bool> Fill(size_t n) {
        while (pending.size() < n) {
            const bool done_ok = co_await ReadMore();
            if (!done_ok) co_return false;
        }
        co_return true;
    }
    std::string Take(size_t n) {
        std::string out = pending.substr(0, n);
        pending.erase(0, n);
        return out;
    }
    awaitable<bool> Write(std::string_view bytes) {
        asio::error_code ec;
        co_await asio::async_write(socket, asio::buffer(bytes.data(), bytes.size()),
                                   asio::redirect_error(use_awaitable, ec));
        co_return !ec;
    }
    // Reads and discards until the peer closes: a connection that is never answered.
    awaitable<void> DrainUntilClosed() {
        pending.clear();
        for (;;) {
            const bool more = co_await ReadMore();
            if (!more) break;
            pending.clear();
        }
    }
    awaitable<void> Sleep(int ms) {
        asio::steady_timer t(socket.get_executor(), std::chrono::milliseconds(ms));
        asio::error_code ec;
        co_await t.async_wait(asio::redirect_error(use_awaitable, ec));
    }
    void Close() {
        asio::error_code ec;
        socket.shutdown(tcp::socket::shutdown_both, ec);
        socket.close(ec);
    }
};

}  // namespace

struct VtsServer::Impl {
    ServerOptions options;
    std::unique_ptr<Database> db;
    std::unique_ptr<Pinboards> pinboards;
    std::unique_ptr<Exchanges> exchanges;
    std::unique_ptr<HttpRoutes> routes;
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::unique_ptr<Discovery> discovery;  // after io: closed before it
    std::vector<std::thread> threads;

    awaitable<void> Accept();
    awaitable<void> Session(tcp::socket socket);
    awaitable<void> Native(Connection& c);
    awaitable<bool> SendNative(Connection& c, std::string bytes, const Fault& fault);
    awaitable<void> Http(Connection& c);
    awaitable<bool> SendHttp(Connection& c, const HttpRequest& req, HttpResponse r, bool keep_alive);
    bool LoginAccepted(std::string_view login) const;
};

awaitable<void> VtsServer::Impl::Accept() {
    for (;;) {
        asio::error_code ec;
        tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(use_awaitable, ec));
        if (ec) {
            if (ec == asio::error::operation_aborted || !acceptor.is_open()) co_return;
            continue;
        }
        asio::co_spawn(io, Session(std::move(socket)), asio::detached);
    }
}

awaitable<void> VtsServer::Impl::Session(tcp::socket socket) {
    Connection c(std::move(socket));
    asio::error_code ec;
    c.socket.set_option(tcp::no_delay(true), ec);
    for (;;) {
        {
            const bool done_ok = co_await c.Fill(4);
            if (!done_ok) co_return;
        }
        const std::string_view first(c.pending.data(), 4);
        if (first == "KEX?") {
            // The probe: "KEXC" tells the client this server speaks protocol 3.
            c.Take(4);
            if (options.faults.silent_probe()) {
                co_await c.DrainUntilClosed();
                co_return;
            }
            {
                const bool done_ok = co_await c.Write("KEXC");
                if (!done_ok) co_return;
            }
            continue;  // clients normally close now; one that stays may greet on the same connection
        }
        if (first == "KEXO") {
            c.Take(4);
            co_await Native(c);
            co_return;
        }
        if (first == "KEXC") {  // protocol 3 greeting: "KEXC" and the 32-bit value 1
            {
                const bool done_ok = co_await c.Fill(8);
                if (!done_ok) co_return;
            }
            c.Take(8);
            co_await Native(c);
            co_return;
        }
        co_await Http(c);
        co_return;
    }
}

bool VtsServer::Impl::LoginAccepted(std::string_view login) const {
    if (options.users.empty()) return true;
    RecordReader rec(login);
    const auto user = rec.Text(2);
    const auto password = rec.Text(3);
    return user && CheckUser(options.users, *user, password.value_or(""));
}

awaitable<void> VtsServer::Impl::Native(Connection& c) {
    bool logged_in = options.users.empty();
    for (;;) {
        {
            const bool done_ok = co_await c.Fill(8);
            if (!done_ok) co_return;
        }
        const uint32_t length = ReadLe32(c.pending.data() + 4);
        if (length < 8 || length > kMaxNativeRecord) co_return;  // not a record: drop the connection
        {
            const bool done_ok = co_await c.Fill(length);
            if (!done_ok) co_return;
        }
        const std::string record = c.Take(length);
        if (record.compare(0, 4, "LGIN") == 0) {  // the login is never answered
            logged_in = LoginAccepted(record);
            continue;
        }
        Answer a;
        Fault fault;
        if (!logged_in) {
            a.bytes = KxerRecord(kLoginRefused, 0, 0);
        } else {
            a = exchanges->Handle(record);
            fault = options.faults.For(a.pinboard);
        }
        {
            const bool done_ok = co_await SendNative(c, std::move(a.bytes), fault);
            if (!done_ok) co_return;
        }
    }
}

awaitable<bool> VtsServer::Impl::SendNative(Connection& c, std::string bytes, const Fault& fault) {
    if (fault.delay_ms > 0) co_await c.Sleep(fault.delay_ms);
    switch (fault.kind) {
        case FaultKind::kHang: co_await c.DrainUntilClosed(); co_return false;
        case FaultKind::kCloseMidReply:
            co_await c.Write(std::string_view(bytes).substr(0, bytes.size() / 2));
            c.Close();
            co_return false;
        case FaultKind::kDigitHeader:
            co_await c.Write(kNotEnabledText);
            c.Close();
            co_return false;
        case FaultKind::kKxer: {
            const bool sent = co_await c.Write(KxerRecord(kFaultLogicalError, 0, 0));
            co_return sent;
        }
        case FaultKind::kShortBody: {
            const uint32_t claimed = uint32_t(bytes.size()) + 100;
            for (int i = 0; i < 4; ++i) bytes[4 + i] = char((claimed >> (8 * i)) & 0xFF);
            co_await c.Write(bytes);
            c.Close();
            co_return false;
        }
        default: {
            const bool sent = co_await c.Write(bytes);
            co_return sent;
        }
    }
}

awaitable<void> VtsServer::Impl::Http(Connection& c) {
    for (;;) {
        size_t head_end;
        while ((head_end = c.pending.find("\r\n\r\n")) == std::string::npos) {
            if (c.pending.size() > kMaxHttpHead) {
                HttpResponse r;
                r.status = 431;
                r.content_type = "text/plain";
                co_await SendHttp(c, HttpRequest{}, r, false);
                co_return;
            }
            {
                const bool done_ok = co_await c.ReadMore();
                if (!done_ok) co_return;
            }
        }
        HttpRequest req;
        const bool parsed =
            head_end <= kMaxHttpHead && ParseRequestHead(std::string_view(c.pending).substr(0, head_end + 2), req);
        c.Take(head_end + 4);
        HttpResponse bad;
        bad.content_type = "text/plain";
        if (!parsed) {
            bad.status = 400;
            co_await SendHttp(c, HttpRequest{}, bad, false);
            co_return;
        }
        if (req.Header("transfer-encoding")) {
            bad.status = 501;
            co_await SendHttp(c, req, bad, false);
            co_return;
        }
        size_t length = 0;
        if (const std::string* cl = req.Header("content-length")) {
            auto [end, ec] = std::from_chars(cl->data(), cl->data() + cl->size(), length);
            if (ec != std::errc() || end != cl->data() + cl->size()) {
                bad.status = 400;
                co_await SendHttp(c, req, bad, false);
                co_return;
            }
            if (length > kMaxHttpBody) {
                bad.status = 413;
                co_await SendHttp(c, req, bad, false);
                co_return;
            }
        }
        {
            const bool done_ok = co_await c.Fill(length);
            if (!done_ok) co_return;
        }
        req.body = c.Take(length);
        const bool keep_alive = req.KeepAlive();
        {
            const bool done_ok = co_await SendHttp(c, req, routes->Route(req), keep_alive);
            if (!done_ok) co_return;
        }
        if (!keep_alive) {
            c.Close();
            co_return;
        }
    }
}

awaitable<bool> VtsServer::Impl::SendHttp(Connection& c, const HttpRequest& req, HttpResponse r, bool keep_alive) {
    const Fault& fault = r.fault;
    if (fault.delay_ms > 0) co_await c.Sleep(fault.delay_ms);
    const bool record_body = r.content_type == "application/octet-stream";
    switch (fault.kind) {
        case FaultKind::kHang: co_await c.DrainUntilClosed(); co_return false;
        case FaultKind::kHttp500:
            r.status = 500;
            r.content_type = "text/plain";
            r.body = "Internal Server Error\n";
            break;
        case FaultKind::kHttp404:
            r.status = 404;
            r.content_type = "text/plain";
            r.body = "Not found\n";
            break;
        case FaultKind::kKxer:
            if (record_body) r.body = KxerRecord(kFaultLogicalError, 0, 0);
            break;
        case FaultKind::kDigitHeader:
            if (record_body) r.body = kNotEnabledText;
            break;
        default: break;
    }
    const bool head_only = req.method == "HEAD";
    if (fault.kind == FaultKind::kCloseMidReply) {
        co_await c.Write(ResponseHead(r, r.body.size(), true) + r.body.substr(0, r.body.size() / 2));
        c.Close();
        co_return false;
    }
    if (fault.kind == FaultKind::kShortBody) {
        co_await c.Write(ResponseHead(r, r.body.size() + 100, true) + r.body);
        c.Close();
        co_return false;
    }
    std::string out = ResponseHead(r, r.body.size(), keep_alive);
    if (!head_only) out += r.body;
    {
        const bool sent = co_await c.Write(out);
        co_return sent;
    }
}

VtsServer::VtsServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

VtsServer::~VtsServer() { Stop(); }

std::unique_ptr<VtsServer> VtsServer::Create(ServerOptions options, std::string& error) {
    auto impl = std::make_unique<Impl>();
    impl->options = std::move(options);
    if (impl->options.discovery && !CheckDiscoveryInterfaces(impl->options, LocalIpv4Addresses(), error))
        return nullptr;
    impl->db = Database::Open(impl->options.data_dir, error);
    if (!impl->db) return nullptr;
    impl->pinboards = std::make_unique<Pinboards>(*impl->db);
    impl->exchanges = std::make_unique<Exchanges>(*impl->db, *impl->pinboards);
    impl->routes = std::make_unique<HttpRoutes>(impl->options, *impl->exchanges, *impl->pinboards, *impl->db);
    asio::error_code ec;
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), impl->options.port);
    impl->acceptor.open(endpoint.protocol(), ec);
    if (!ec) impl->acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) impl->acceptor.bind(endpoint, ec);
    if (!ec) impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(impl->options.port) + ": " + ec.message();
        return nullptr;
    }
    return std::unique_ptr<VtsServer>(new VtsServer(std::move(impl)));
}

uint16_t VtsServer::port() const {
    asio::error_code ec;
    return impl_->acceptor.local_endpoint(ec).port();
}

uint16_t VtsServer::discovery_port() const { return impl_->discovery ? impl_->discovery->discovery_port() : 0; }
uint16_t VtsServer::grid_port() const { return impl_->discovery ? impl_->discovery->grid_port() : 0; }

void VtsServer::Start() {
    asio::co_spawn(impl_->io, impl_->Accept(), asio::detached);
    if (impl_->options.discovery) {
        impl_->discovery = std::make_unique<Discovery>(impl_->io, impl_->options, *impl_->exchanges);
        impl_->discovery->Start(port());
    }
    for (int i = 0; i < impl_->options.threads; ++i) impl_->threads.emplace_back([this] { impl_->io.run(); });
}

void VtsServer::Stop() {
    if (!impl_) return;
    impl_->io.stop();
    for (auto& t : impl_->threads)
        if (t.joinable()) t.join();
    impl_->threads.clear();
    // Only now, with no thread left in the io_context: the accept loop and the discovery receivers use these
    // sockets from whichever worker runs them, and an asio socket must not be closed while another thread
    // starts an operation on it.
    asio::error_code ec;
    impl_->acceptor.close(ec);
    if (impl_->discovery) impl_->discovery->Stop();
}

}  // namespace refserver
